// The ciphers and digests of the security handler against published test
// vectors (RFC 1321 for MD5, RFC 6229 for RC4) and against Node's OpenSSL
// for the unpadded AES blocks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createCipheriv, createDecipheriv, randomBytes } from "node:crypto";
import { md5 } from "../../../packages/core/src/encryption/md5.ts";
import { rc4 } from "../../../packages/core/src/encryption/rc4.ts";
import {
  aesCbcDecryptBlocks,
  aesCbcEncryptBlocks,
  aesDecryptWithIv,
} from "../../../packages/core/src/encryption/aes.ts";

const hex = (bytes) => Buffer.from(bytes).toString("hex");
const ascii = (text) => new Uint8Array(Buffer.from(text, "latin1"));

test("MD5 gives the digests of RFC 1321's test suite", () => {
  const suite = [
    ["", "d41d8cd98f00b204e9800998ecf8427e"],
    ["a", "0cc175b9c0f1b6a831c399e269772661"],
    ["abc", "900150983cd24fb0d6963f7d28e17f72"],
    ["message digest", "f96b697d7cb7938d525a2f31aaf161d0"],
    ["abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"],
    ["ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"],
    ["1234567890".repeat(8), "57edf4a22be3c955ac49da2e2107b67a"],
  ];
  for (const [message, digest] of suite) assert.equal(hex(md5(ascii(message))), digest, JSON.stringify(message));
});

test("RC4 gives RFC 6229's key streams and undoes itself", () => {
  const streams = [
    ["0102030405", "b2396305f03dc027ccc3524a0a1118a8"],
    ["0102030405060708", "97ab8a1bf0afb96132f2f67258da15a8"],
    ["0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"],
  ];
  for (const [key, stream] of streams) {
    assert.equal(hex(rc4(Buffer.from(key, "hex"), new Uint8Array(16))), stream, key);
  }
  const data = randomBytes(1000);
  const key = randomBytes(16);
  assert.deepEqual(Buffer.from(rc4(key, rc4(key, data))), data);
  assert.throws(() => rc4(new Uint8Array(0), data), RangeError);
});

test("unpadded AES-CBC blocks match OpenSSL's, for 128- and 256-bit keys", async () => {
  for (const bits of [128, 256]) {
    const key = randomBytes(bits / 8),
      iv = randomBytes(16),
      data = randomBytes(64);
    const reference = createCipheriv(`aes-${bits}-cbc`, key, iv).setAutoPadding(false);
    const expected = Buffer.concat([reference.update(data), reference.final()]);
    assert.equal(hex(await aesCbcEncryptBlocks(key, iv, data)), hex(expected));
    assert.equal(hex(await aesCbcDecryptBlocks(key, iv, expected)), hex(data));
  }
  await assert.rejects(aesCbcEncryptBlocks(randomBytes(16), randomBytes(16), randomBytes(15)), RangeError);
});

test("an AES string or stream is the IV then padded cipher text; bad padding is kept, not guessed", async () => {
  const key = randomBytes(16),
    iv = randomBytes(16);
  for (const length of [0, 1, 15, 16, 33]) {
    const plain = randomBytes(length);
    const cipher = createCipheriv("aes-128-cbc", key, iv);
    const stored = Buffer.concat([iv, cipher.update(plain), cipher.final()]);
    assert.equal(hex(await aesDecryptWithIv(key, stored)), hex(plain), `${length} bytes`);
  }
  const block = randomBytes(32);
  const unpadded = createCipheriv("aes-128-cbc", key, iv).setAutoPadding(false);
  const stored = Buffer.concat([iv, unpadded.update(block), unpadded.final()]);
  const raw = createDecipheriv("aes-128-cbc", key, iv).setAutoPadding(false);
  const expected = Buffer.concat([raw.update(stored.subarray(16)), raw.final()]);
  const last = expected[expected.length - 1];
  const validPadding = last >= 1 && last <= 16 && expected.subarray(32 - last).every((byte) => byte === last);
  if (!validPadding) assert.equal(hex(await aesDecryptWithIv(key, stored)), hex(expected));
  assert.equal((await aesDecryptWithIv(key, iv)).length, 0, "an IV alone holds nothing");
});
