import assert from "node:assert/strict";
import { resourceUsage } from "node:process";
import { deflateSync, inflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import { reasonFromEngineError } from "../../../src/zez-aduz/contracts/reasons";
import {
  effectiveDecodeLimit,
  MAX_DECODED_STREAM_BYTES,
  StreamDecodeLimitError,
} from "../../../src/zez-aduz/streams/bounded-decode";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { readFilterFixture, storedStream } from "../support";

// Deflate bits are packed from the least significant bit; Huffman codes
// are written most significant bit first.
class BitWriter {
  readonly bytes: number[] = [];
  private bitCount = 0;

  bits(value: number, count: number): void {
    for (let bit = 0; bit < count; bit += 1) this.push((value >> bit) & 1);
  }

  code(value: number, count: number): void {
    for (let bit = count - 1; bit >= 0; bit -= 1) this.push((value >> bit) & 1);
  }

  private push(bit: number): void {
    if (this.bitCount % 8 === 0) this.bytes.push(0);
    this.bytes[this.bytes.length - 1] |= bit << (this.bitCount % 8);
    this.bitCount += 1;
  }
}

const FIXED_LENGTH_258 = 0b11000101; // symbol 285, 8 bits
const FIXED_END_OF_BLOCK = 0; // symbol 256, 7 bits
const ZEROS_PER_UNIT = 8 * 258;

/**
 * A zlib stream of `1 + 258 * (1 + 8 * units)` zero bytes, built without
 * ever holding them: a stored block with one zero, then one fixed-Huffman
 * block of (length 258, distance 1) copies. Three header bits plus one
 * 13-bit copy end on a byte boundary, so every further eight copies are
 * the same 13 bytes.
 */
function zlibZeros(units: number): { zlib: Uint8Array; decodedLength: number } {
  const head = new BitWriter();
  head.bits(0, 3); // stored block, not final
  head.bits(0, 5); // padding to the byte boundary
  head.bits(1, 16);
  head.bits(0xfffe, 16);
  head.bits(0, 8);
  head.bits(1, 1); // final block
  head.bits(1, 2); // fixed Huffman codes
  head.code(FIXED_LENGTH_258, 8);
  head.code(0, 5); // distance 1
  const unit = new BitWriter();
  for (let copy = 0; copy < 8; copy += 1) {
    unit.code(FIXED_LENGTH_258, 8);
    unit.code(0, 5);
  }
  const tail = new BitWriter();
  tail.code(FIXED_END_OF_BLOCK, 7);
  const decodedLength = 1 + 258 + units * ZEROS_PER_UNIT;
  const adler = ((decodedLength % 65521) * 65536 + 1) >>> 0;
  const bodyStart = 2 + head.bytes.length;
  const out = new Uint8Array(bodyStart + units * unit.bytes.length + tail.bytes.length + 4);
  out.set([0x78, 0x01], 0);
  out.set(head.bytes, 2);
  out.set(unit.bytes, bodyStart);
  let filled = unit.bytes.length;
  const bodyLength = units * unit.bytes.length;
  while (filled < bodyLength) {
    const copy = Math.min(filled, bodyLength - filled);
    out.copyWithin(bodyStart + filled, bodyStart, bodyStart + copy);
    filled += copy;
  }
  out.set(tail.bytes, bodyStart + bodyLength);
  new DataView(out.buffer).setUint32(out.length - 4, adler);
  return { zlib: out, decodedLength };
}

const GIGABYTE = 1024 * 1024 * 1024;

describe("the decoding limit", () => {
  test("the zero-stream generator makes valid zlib data (checked by Node's zlib)", () => {
    const { zlib, decodedLength } = zlibZeros(100);
    const inflated = inflateSync(zlib);
    assert.equal(inflated.length, decodedLength);
    assert.ok(inflated.every((byte) => byte === 0));
  });

  test("a [/FlateDecode /FlateDecode] bomb of a few KB is refused quickly, with bounded memory", async () => {
    const units = Math.ceil((2 * GIGABYTE) / ZEROS_PER_UNIT);
    const { zlib: inner, decodedLength } = zlibZeros(units);
    const bomb = new Uint8Array(deflateSync(inner, { level: 9 }));
    assert.ok(decodedLength > 2 * GIGABYTE);
    assert.ok(bomb.length < 32 * 1024, `bomb of ${bomb.length} bytes`);
    const { stream } = await storedStream(bomb, { Filter: ["FlateDecode", "FlateDecode"] });
    // Processor time, not wall time: a busy machine slows the clock, not the work.
    const started = process.cpuUsage();
    let refusal: unknown;
    try {
      decodePdfStreamBytes(stream);
    } catch (error) {
      refusal = error;
    }
    const used = process.cpuUsage(started);
    const seconds = (used.user + used.system) / 1e6;
    assert.ok(refusal instanceof StreamDecodeLimitError, String(refusal));
    assert.ok(refusal instanceof PdfEngineError);
    assert.equal(
      reasonFromEngineError(refusal),
      `FlateDecode data decodes to more than ${MAX_DECODED_STREAM_BYTES} bytes, the decoding limit.`,
    );
    const peakBytes = resourceUsage().maxRSS * 1024;
    assert.ok(peakBytes < 3 * MAX_DECODED_STREAM_BYTES + 256 * 1024 * 1024, `peak RSS ${peakBytes} bytes`);
    // The refusal costs about one limit's worth of inflating; the whole bomb
    // would cost eight. The floor, a plain stream of zeros just within the
    // limit decoded on the same machine under the same load, costs about
    // twice the refusal, since it keeps the whole output.
    const { zlib: withinLimit, decodedLength: floorLength } = zlibZeros(
      Math.floor(MAX_DECODED_STREAM_BYTES / ZEROS_PER_UNIT),
    );
    const { stream: floorStream } = await storedStream(withinLimit, { Filter: "FlateDecode" });
    const floorStarted = process.cpuUsage();
    assert.equal(decodePdfStreamBytes(floorStream).length, floorLength);
    const floorUsed = process.cpuUsage(floorStarted);
    const floorSeconds = (floorUsed.user + floorUsed.system) / 1e6;
    assert.ok(
      seconds < 2 * floorSeconds + 0.5,
      `took ${seconds.toFixed(1)} s of processor time, decoding the limit's worth took ${floorSeconds.toFixed(1)} s`,
    );
  });

  test("every filter of a chain is limited, the library's filters too (a RunLength bomb under Flate)", async () => {
    const runs = new Uint8Array(1024 * 1024).fill(0x81); // 0x81 0x81: 128 copies of 0x81
    const { stream } = await storedStream(new Uint8Array(deflateSync(runs)), {
      Filter: ["FlateDecode", "RunLengthDecode"],
    });
    assert.throws(
      () => decodePdfStreamBytes(stream, { maxDecodedBytes: 16 * 1024 * 1024 }),
      (error) =>
        error instanceof StreamDecodeLimitError &&
        error.message === "RunLengthDecode data decodes to more than 16777216 bytes, the decoding limit.",
    );
    const decoded = decodePdfStreamBytes(stream, { maxDecodedBytes: 64 * 1024 * 1024 });
    assert.equal(decoded.length, 64 * 1024 * 1024);
    assert.ok(decoded.every((byte) => byte === 0x81));
  });

  test("the limit is inclusive and applies to the filter named in the sentence", async () => {
    const sample = readFilterFixture("sample.bin");
    const cases: [fixture: string, filter: string | string[], last: string][] = [
      ["sample.lzw", "LZWDecode", "LZWDecode"],
      ["sample.rl", "RunLengthDecode", "RunLengthDecode"],
      ["sample.a85-flate", ["ASCII85Decode", "FlateDecode"], "FlateDecode"],
    ];
    for (const [fixture, Filter, last] of cases) {
      const { stream } = await storedStream(readFilterFixture(fixture), { Filter });
      assert.deepEqual(decodePdfStreamBytes(stream, { maxDecodedBytes: sample.length }), sample, fixture);
      assert.throws(
        () => decodePdfStreamBytes(stream, { maxDecodedBytes: sample.length - 1 }),
        (error) =>
          error instanceof StreamDecodeLimitError &&
          error.message === `${last} data decodes to more than ${sample.length - 1} bytes, the decoding limit.`,
        fixture,
      );
    }
  });

  test("a crafted predictor width allocates by the data, not by /Columns", async () => {
    // One PNG "Up" row of three bytes under a declared row width of 1 GiB.
    const predicted = new Uint8Array(deflateSync(Uint8Array.from([2, 1, 2, 3])));
    const { stream } = await storedStream(predicted, {
      Filter: "FlateDecode",
      DecodeParms: { Predictor: 12, Colors: 4, BitsPerComponent: 8, Columns: 2 ** 28 },
    });
    const before = resourceUsage().maxRSS;
    assert.deepEqual(decodePdfStreamBytes(stream), Uint8Array.from([1, 2, 3]));
    assert.ok(resourceUsage().maxRSS - before < 64 * 1024, "peak memory grew by more than 64 MiB");
  });

  test("a caller may lower the limit, never raise it", () => {
    const cases: [number | undefined, number][] = [
      [undefined, MAX_DECODED_STREAM_BYTES],
      [1024, 1024],
      [0, 0],
      [10.7, 10],
      [MAX_DECODED_STREAM_BYTES * 4, MAX_DECODED_STREAM_BYTES],
      [Number.POSITIVE_INFINITY, MAX_DECODED_STREAM_BYTES],
      [Number.NaN, MAX_DECODED_STREAM_BYTES],
      [-5, MAX_DECODED_STREAM_BYTES],
    ];
    for (const [requested, expected] of cases)
      assert.equal(effectiveDecodeLimit(requested), expected, String(requested));
  });

  test("Flate data with a wrong checksum still decodes; truncated or corrupt data fails", async () => {
    const sample = readFilterFixture("sample.bin");
    const deflated = new Uint8Array(deflateSync(sample));
    const badSum = deflated.slice();
    badSum[badSum.length - 1] ^= 0xff;
    assert.deepEqual(decodePdfStreamBytes((await storedStream(badSum, { Filter: "FlateDecode" })).stream), sample);
    const truncated = deflated.subarray(0, deflated.length - 40);
    assert.throws(() => decodePdfStreamBytes(storedStreamSync(truncated)), /flate stream/);
    const badHeader = Uint8Array.from([0x79, 0x9c, ...deflated.subarray(2)]);
    assert.throws(() => decodePdfStreamBytes(storedStreamSync(badHeader)), /compression method/);
  });
});

// The stream objects for the failure cases need no round trip through a file.
import { PDFDocument, PDFName, PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";

const scratch = await PDFDocument.create();

function storedStreamSync(contents: Uint8Array): PDFRawStream {
  const dict = scratch.context.obj({});
  dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
  return PDFRawStream.of(dict, contents);
}
