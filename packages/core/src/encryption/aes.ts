// AES-CBC and SHA-2 through WebCrypto. WebCrypto's AES-CBC always pads with
// PKCS#7, while the security handler also needs the bare cipher: the key
// checks of revisions 5 and 6 encrypt and decrypt whole blocks without
// padding, and some writers pad streams badly. Both are built on the padded
// form: encryption drops the final padding block, decryption appends a
// block that deciphers to valid padding.

const BLOCK = 16;
const PADDING_BLOCK = new Uint8Array(BLOCK).fill(BLOCK);

type Bytes = Uint8Array;

function subtle(): SubtleCrypto {
  const api = globalThis.crypto?.subtle;
  if (!api) throw new Error("WebCrypto is not available: encrypted PDFs cannot be read here");
  return api;
}

// A typed view over its own exact buffer, as WebCrypto wants a BufferSource.
const exact = (bytes: Bytes): Uint8Array<ArrayBuffer> => new Uint8Array(bytes) as Uint8Array<ArrayBuffer>;

async function cbcKey(key: Bytes): Promise<CryptoKey> {
  return subtle().importKey("raw", exact(key), { name: "AES-CBC" }, false, ["encrypt", "decrypt"]);
}

async function paddedEncrypt(key: CryptoKey, iv: Bytes, data: Bytes): Promise<Bytes> {
  return new Uint8Array(await subtle().encrypt({ name: "AES-CBC", iv: exact(iv) }, key, exact(data)));
}

/** AES-CBC encryption of whole blocks (`data.length` a multiple of 16), no padding. */
export async function aesCbcEncryptBlocks(key: Bytes, iv: Bytes, data: Bytes): Promise<Bytes> {
  if (data.length % BLOCK !== 0) throw new RangeError("AES without padding takes whole 16-byte blocks");
  const cipher = await paddedEncrypt(await cbcKey(key), iv, data);
  return cipher.subarray(0, data.length);
}

/**
 * AES-CBC decryption of the whole blocks of `data` (a trailing partial
 * block is ignored), without removing any padding.
 */
export async function aesCbcDecryptBlocks(key: Bytes, iv: Bytes, data: Bytes): Promise<Bytes> {
  const length = data.length - (data.length % BLOCK);
  if (length === 0) return new Uint8Array(0);
  const cryptoKey = await cbcKey(key);
  const last = data.subarray(length - BLOCK, length);
  // E(padding XOR last) deciphers, after the last block, to a full padding block.
  const tail = (await paddedEncrypt(cryptoKey, last, PADDING_BLOCK)).subarray(0, BLOCK);
  const input = new Uint8Array(length + BLOCK);
  input.set(data.subarray(0, length));
  input.set(tail, length);
  return new Uint8Array(await subtle().decrypt({ name: "AES-CBC", iv: exact(iv) }, cryptoKey, input));
}

/**
 * A string or stream of an AES crypt filter deciphered: the first 16 bytes
 * are the IV, the rest the cipher text with PKCS#7 padding. Padding that is
 * not valid is left in place rather than guessed at.
 */
export async function aesDecryptWithIv(key: Bytes, data: Bytes): Promise<Bytes> {
  if (data.length < 2 * BLOCK) return new Uint8Array(0);
  const plain = await aesCbcDecryptBlocks(key, data.subarray(0, BLOCK), data.subarray(BLOCK));
  const pad = plain[plain.length - 1];
  if (pad >= 1 && pad <= BLOCK && plain.subarray(plain.length - pad).every((byte) => byte === pad)) {
    return plain.subarray(0, plain.length - pad);
  }
  return plain;
}

/** The SHA-256, SHA-384 or SHA-512 digest of `data`. */
export async function sha(bits: 256 | 384 | 512, data: Bytes): Promise<Bytes> {
  return new Uint8Array(await subtle().digest(`SHA-${bits}`, exact(data)));
}
