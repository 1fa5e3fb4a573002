import assert from "node:assert/strict";
import { inflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { deflate } from "pako";
import { deflateAtLevel } from "../../../src/zez-aduz/streams/flate-encoder";

function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const WORDS = [
  "BT",
  "ET",
  "/F1",
  "12",
  "Tf",
  "72.5",
  "700",
  "Td",
  "(Hello, world)",
  "Tj",
  "q",
  "Q",
  "0 0 1 rg",
  "re",
  "f",
];

// Noise, content-stream-like text and long runs: the three shapes that take
// deflate through stored, dynamic and long-match blocks.
function sample(length: number, shape: number, random: () => number): Uint8Array {
  const bytes = new Uint8Array(length);
  let text = "";
  if (shape === 1)
    while (text.length < length) text += WORDS[Math.floor(random() * WORDS.length)] + (random() < 0.2 ? "\n" : " ");
  for (let index = 0; index < length; index += 1) {
    if (shape === 0) bytes[index] = Math.floor(random() * 256);
    else if (shape === 1) bytes[index] = text.charCodeAt(index);
    else bytes[index] = random() < 0.95 ? 0x41 : Math.floor(random() * 4);
  }
  return bytes;
}

describe("deflateAtLevel", () => {
  test("gives pako's fresh-state bytes for every stream of a mixed sequence, small after large", () => {
    const random = seeded(11);
    // Lengths around the match length, the window (32 KiB less the lookahead) and twice it.
    const lengths = [0, 1, 3, 258, 259, 4000, 32_506, 32_768, 65_536, 70_000, 200_000];
    for (const level of [1, 4, 6, 9]) {
      for (let round = 0; round < 2; round += 1) {
        for (const length of [...lengths].sort(() => random() - 0.5)) {
          for (const shape of [0, 1, 2]) {
            const data = sample(length, shape, random);
            const ours = deflateAtLevel(data, level);
            assert.deepEqual(ours, deflate(data, { level }), `level ${level}, ${length} bytes, shape ${shape}`);
            assert.deepEqual(new Uint8Array(inflateSync(ours)), data);
          }
        }
      }
    }
  });

  test("grows its output for data that does not compress, and keeps its result apart from the next call", () => {
    const random = seeded(3);
    const noise = sample(300_000, 0, random);
    const first = deflateAtLevel(noise, 6);
    const copy = first.slice();
    deflateAtLevel(sample(1000, 1, random), 6);
    assert.ok(first.length > noise.length);
    assert.deepEqual(first, copy);
    assert.deepEqual(new Uint8Array(inflateSync(first)), noise);
  });

  test("refuses a level outside 0 to 9", () => {
    assert.throws(() => deflateAtLevel(new Uint8Array(4), 10), /Flate level 10/);
    assert.throws(() => deflateAtLevel(new Uint8Array(4), 1.5), /Flate level 1.5/);
  });
});
