// MD5 (RFC 1321). The standard security handler of revisions 2 to 4 derives
// its keys with MD5, which WebCrypto does not offer.

const SHIFTS = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
const CONSTANTS = Array.from({ length: 64 }, (_, index) => Math.floor(Math.abs(Math.sin(index + 1)) * 2 ** 32) >>> 0);
const BLOCK_BYTES = 64;
const LENGTH_OFFSET = 56;

function padded(message: Uint8Array): Uint8Array {
  const total = Math.ceil((message.length + 9) / BLOCK_BYTES) * BLOCK_BYTES;
  const out = new Uint8Array(total);
  out.set(message);
  out[message.length] = 0x80;
  const view = new DataView(out.buffer);
  const bits = message.length * 8;
  view.setUint32(total - BLOCK_BYTES + LENGTH_OFFSET, bits >>> 0, true);
  view.setUint32(total - BLOCK_BYTES + LENGTH_OFFSET + 4, Math.floor(bits / 2 ** 32), true);
  return out;
}

/** The 16-byte MD5 digest of `message`. */
export function md5(message: Uint8Array): Uint8Array {
  const data = padded(message);
  const view = new DataView(data.buffer);
  let a0 = 0x67452301,
    b0 = 0xefcdab89,
    c0 = 0x98badcfe,
    d0 = 0x10325476;
  const words = new Uint32Array(16);
  for (let block = 0; block < data.length; block += BLOCK_BYTES) {
    for (let index = 0; index < 16; index++) words[index] = view.getUint32(block + index * 4, true);
    let a = a0,
      b = b0,
      c = c0,
      d = d0;
    for (let step = 0; step < 64; step++) {
      const round = step >> 4;
      let f: number, g: number;
      if (round === 0) {
        f = (b & c) | (~b & d);
        g = step;
      } else if (round === 1) {
        f = (d & b) | (~d & c);
        g = (5 * step + 1) & 15;
      } else if (round === 2) {
        f = b ^ c ^ d;
        g = (3 * step + 5) & 15;
      } else {
        f = c ^ (b | ~d);
        g = (7 * step) & 15;
      }
      const sum = (a + f + CONSTANTS[step] + words[g]) >>> 0;
      const shift = SHIFTS[round * 4 + (step & 3)];
      a = d;
      d = c;
      c = b;
      b = (b + ((sum << shift) | (sum >>> (32 - shift)))) >>> 0;
    }
    a0 = (a0 + a) >>> 0;
    b0 = (b0 + b) >>> 0;
    c0 = (c0 + c) >>> 0;
    d0 = (d0 + d) >>> 0;
  }
  const digest = new Uint8Array(16);
  const out = new DataView(digest.buffer);
  [a0, b0, c0, d0].forEach((word, index) => out.setUint32(index * 4, word, true));
  return digest;
}
