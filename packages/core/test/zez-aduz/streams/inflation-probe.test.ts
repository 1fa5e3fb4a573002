import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { MAX_DECODED_STREAM_BYTES } from "../../../src/zez-aduz/streams/bounded-decode";
// @ts-expect-error: a plain script module of the test fixtures
import { zerosZlibStream } from "../../../../../tests/fixtures/hostile/hostile-documents.mjs";
import { probeStreamInflation, type ProbedFilter } from "../../../src/zez-aduz/streams/inflation-probe";

const LIMIT = 100_000;
const zeros = (count: number) => new Uint8Array(count);
const flate = (data: Uint8Array) => new Uint8Array(deflateSync(data, { level: 9 }));
const chain = (...names: string[]): ProbedFilter[] => names.map((name) => ({ name }));

// RunLength pairs that each repeat one byte 128 times, then the end marker.
function runLengthOf(count: number): Uint8Array {
  const pairs = Math.ceil(count / 128);
  const out = new Uint8Array(pairs * 2 + 1);
  for (let i = 0; i < pairs; i++) out.set([257 - 128, 0], i * 2);
  out[pairs * 2] = 128;
  return out;
}

describe("probeStreamInflation", () => {
  const cases: Array<{ name: string; bytes: Uint8Array; filters: ProbedFilter[]; over: boolean; filter?: string }> = [
    { name: "Flate just under the bound", bytes: flate(zeros(LIMIT)), filters: chain("FlateDecode"), over: false },
    {
      name: "Flate just over the bound",
      bytes: flate(zeros(LIMIT + 1)),
      filters: chain("FlateDecode"),
      over: true,
      filter: "FlateDecode",
    },
    { name: "the abbreviated name", bytes: flate(zeros(LIMIT + 1)), filters: chain("Fl"), over: true },
    {
      name: "nested Flate whose inner stage passes the bound",
      bytes: flate(flate(zeros(LIMIT * 4))),
      filters: chain("FlateDecode", "FlateDecode"),
      over: true,
      filter: "FlateDecode",
    },
    {
      name: "nested Flate just under the bound",
      bytes: flate(flate(zeros(LIMIT))),
      filters: chain("FlateDecode", "FlateDecode"),
      over: false,
    },
    {
      name: "RunLength after Flate, past the bound",
      bytes: flate(runLengthOf(LIMIT + 128)),
      filters: chain("FlateDecode", "RunLengthDecode"),
      over: true,
      filter: "RunLengthDecode",
    },
    {
      name: "RunLength within the bound",
      bytes: runLengthOf(LIMIT - 128),
      filters: chain("RunLengthDecode"),
      over: false,
    },
    {
      name: "a damaged stream whose output before the damage passes the bound",
      bytes: flate(zeros(LIMIT * 8)).slice(0, -40),
      filters: chain("FlateDecode"),
      over: true,
    },
    {
      name: "a damaged stream that stops short of the bound",
      bytes: (() => {
        const data = flate(new Uint8Array(LIMIT * 2).map((_, i) => (i * 7919) & 0xff));
        data.fill(0xff, 40);
        return data;
      })(),
      filters: chain("FlateDecode"),
      over: false,
    },
    {
      name: "a stream without a zlib header",
      bytes: new Uint8Array(LIMIT).fill(0x41),
      filters: chain("FlateDecode"),
      over: false,
    },
    {
      name: "an image codec after Flate ends the probe",
      bytes: flate(zeros(LIMIT / 2)),
      filters: chain("FlateDecode", "DCTDecode"),
      over: false,
    },
  ];
  for (const { name, bytes, filters, over, filter } of cases) {
    test(name, () => {
      const probe = probeStreamInflation(bytes, filters, LIMIT);
      assert.equal(probe.over, over);
      if (filter) assert.equal(probe.filter, filter);
    });
  }

  test("the densest deflate of a length stays within 1032 times it", () => {
    // Level 9 over zeros gives the longest matches deflate can code.
    for (const count of [1 << 16, 1 << 20, 1 << 23]) {
      const stored = flate(zeros(count));
      assert.ok(count <= stored.length * 1032, `${count} bytes from ${stored.length}`);
    }
  });

  test("a bound asked above the engines' decoding limit is held at it", () => {
    // 257 MiB of zeros, deflated twice: a few hundred bytes.
    const stored = flate(zerosZlibStream(MAX_DECODED_STREAM_BYTES + (1 << 20)));
    const probe = probeStreamInflation(stored, chain("FlateDecode", "FlateDecode"), MAX_DECODED_STREAM_BYTES * 4);
    assert.deepEqual(probe, { over: true, filter: "FlateDecode" });
  });
});
