// The page's bytes helpers against Node's own codecs: Latin-1 text and
// base64 of every byte value and of inputs longer than one chunk, the
// 8-bit masking of the Latin-1 encoder, and base64 refusals.
import { test } from "node:test";
import assert from "node:assert/strict";
import { base64ToBytes, bytesToBase64, latin1Bytes, latin1Text } from "../../public/js/bytes.js";

const everyByte = Uint8Array.from({ length: 256 }, (_, index) => index);
// Past the helpers' chunk of 0x8000, with a deterministic mix of values.
const long = Uint8Array.from({ length: 100_003 }, (_, index) => (index * 7919 + (index >> 8)) & 0xff);
const CASES = [
  ["empty", new Uint8Array(0)],
  ["one byte", Uint8Array.of(0xff)],
  ["two bytes", Uint8Array.of(0x00, 0x80)],
  ["every byte value", everyByte],
  ["longer than one chunk", long],
];

test("Latin-1 text and base64 match Node's codecs, and both come back to the same bytes", () => {
  for (const [name, bytes] of CASES) {
    const buffer = Buffer.from(bytes);
    assert.equal(latin1Text(bytes), buffer.toString("latin1"), name);
    assert.equal(bytesToBase64(bytes), buffer.toString("base64"), name);
    assert.deepEqual(base64ToBytes(buffer.toString("base64")), bytes, name);
    assert.deepEqual(latin1Bytes(latin1Text(bytes)), bytes, name);
  }
});

test("the Latin-1 encoder keeps the low 8 bits of a character above 255", () => {
  assert.deepEqual([...latin1Bytes("\u0141A\u00ff\u0100")], [0x41, 0x41, 0xff, 0x00]);
});

test("text that is not base64 is refused by the decoder", () => {
  assert.throws(() => base64ToBytes("not base64!"));
});
