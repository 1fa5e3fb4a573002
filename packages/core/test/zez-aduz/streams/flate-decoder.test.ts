import assert from "node:assert/strict";
import { deflateRawSync } from "node:zlib";
import { describe, test } from "node:test";
import { inflateRawInChunks } from "../../../src/zez-aduz/streams/flate-decoder";

/** Bytes with repeats near and far (up to 30,000 back), from a seeded generator. */
function sample(length: number, seed: number): Uint8Array {
  let state = seed;
  const random = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const bytes = new Uint8Array(length);
  for (let index = 0; index < length; index += 1) {
    bytes[index] = index > 30_000 && random() < 0.5 ? bytes[index - 30_000] : Math.floor(random() * 40) + 40;
  }
  return bytes;
}

function inflate(data: Uint8Array, chunkSize: number) {
  const chunks: Uint8Array[] = [];
  const outcome = inflateRawInChunks(data, chunkSize, (chunk) => chunks.push(chunk));
  return { ...outcome, bytes: Buffer.concat(chunks), chunkCount: chunks.length };
}

describe("inflateRawInChunks", () => {
  // One state serves every stream in turn: each must decode as if alone,
  // whatever came before, in chunks smaller than the window too.
  const inputs = [sample(70_000, 1), sample(10, 2), sample(40_000, 3), new Uint8Array(0), sample(70_000, 4)];
  for (const chunkSize of [1000, 16_384, 262_144]) {
    test(`streams decoded one after another in chunks of ${chunkSize} bytes come back whole`, () => {
      for (const input of inputs) {
        const result = inflate(deflateRawSync(input), chunkSize);
        assert.equal(result.ended, true);
        assert.ok(Buffer.from(input).equals(result.bytes), `${input.length} bytes`);
        assert.equal(result.chunkCount, Math.ceil(input.length / chunkSize));
      }
    });
  }

  test("a stream that reaches back before its start fails, even after a stream that left the window full", () => {
    const earlier = sample(40_000, 5);
    assert.equal(inflate(deflateRawSync(earlier), 16_384).ended, true);
    const dictionary = earlier.subarray(earlier.length - 1000);
    const leaning = deflateRawSync(Buffer.concat([dictionary, dictionary]), { dictionary });
    const result = inflate(leaning, 16_384);
    assert.deepEqual([result.ended, result.error?.message], [false, "invalid distance too far back"]);
    // The state that failed is not reused: the next stream decodes.
    assert.ok(Buffer.from(earlier).equals(inflate(deflateRawSync(earlier), 16_384).bytes));
  });

  test("cut data stops before its last block; corrupt data names zlib's failure", () => {
    const whole = deflateRawSync(sample(20_000, 6));
    const cut = inflate(whole.subarray(0, whole.length / 2), 16_384);
    assert.deepEqual([cut.ended, cut.error], [false, undefined]);
    const corrupt = Uint8Array.from([0xff, 0xff, 0xff]);
    assert.equal(inflate(corrupt, 16_384).error?.message, "invalid block type");
  });

  test("a failure thrown while a chunk is handed on reaches the caller, and the next stream decodes", () => {
    const input = sample(50_000, 7);
    assert.throws(
      () =>
        inflateRawInChunks(deflateRawSync(input), 1000, () => {
          throw new Error("limit");
        }),
      /limit/,
    );
    assert.ok(Buffer.from(input).equals(inflate(deflateRawSync(input), 1000).bytes));
  });
});
