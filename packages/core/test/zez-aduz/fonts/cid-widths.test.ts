import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { buildCidWidthArray, parseCidWidthMap, updateCidSet } from "../../../src/zez-aduz/fonts/cid-widths";
import { type PDFDict, PDFDocument, PDFName, type PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
// @ts-expect-error: the timing helper is a plain JavaScript module.
import { assertWithinBaseline } from "../../../../../tests/node/support/timing.mjs";

const context = PDFDocument.create().then((pdfDoc) => pdfDoc.context);

describe("parseCidWidthMap and buildCidWidthArray", () => {
  test("both forms are read, a non-number takes its CID, and reading stops at another shape", async () => {
    const w = (await context).obj([1, [500, "x", 600], 10, 12, 300, "junk", 20, [1]] as never);
    assert.deepEqual(
      [...parseCidWidthMap(w)],
      [
        [1, 500],
        [3, 600],
        [10, 300],
        [11, 300],
        [12, 300],
      ],
    );
    assert.deepEqual([...parseCidWidthMap(undefined)], []);
  });

  test("runs of equal widths are written as ranges, other runs as arrays, and read back the same", async () => {
    const widths = new Map([
      [7, 100],
      [3, 500],
      [1, 500],
      [2, 500],
      [5, 250],
      [8, 200],
    ]);
    const array = buildCidWidthArray(widths, await context);
    assert.equal(array.toString(), "[ 1 3 500 5 [ 250 ] 7 [ 100 200 ] ]");
    assert.deepEqual(new Map(parseCidWidthMap(array)), widths);
  });

  test("a range of 65,536 CIDs is read; one longer, or too many widths in all, fails with the bound", async () => {
    const ctx = await context;
    assert.equal(parseCidWidthMap(ctx.obj([0, 65_535, 500] as never)).size, 65_536);
    assert.throws(
      () => parseCidWidthMap(ctx.obj([0, 65_536, 500] as never)),
      /^PdfEngineError: the \/W array has a range 0 65536 of more than 65,536 CIDs$/,
    );
    assert.throws(() => parseCidWidthMap(ctx.obj([0, 1e12, 1] as never)), /more than 65,536 CIDs/);
    // Refused as quickly as a range one CID past the bound: never walked.
    const refuse = (array: number[]) => () => assert.throws(() => parseCidWidthMap(ctx.obj(array as never)));
    assertWithinBaseline(assert, refuse([0, 1e12, 1]), refuse([0, 65_536, 500]), { label: "a range of 1e12 CIDs" });
    const repeated = Array.from({ length: 5 }, () => [0, 65_535, 1]).flat();
    assert.throws(
      () => parseCidWidthMap(ctx.obj(repeated as never)),
      /^PdfEngineError: the \/W array assigns more than 262,144 widths$/,
    );
  });
});

describe("updateCidSet", () => {
  test("switches on one bit, most significant first, growing the set; without /CIDSet nothing changes", async () => {
    const ctx = await context;
    const descriptor = ctx.obj({ Type: "FontDescriptor" } as never) as unknown as PDFDict;
    assert.equal(updateCidSet(descriptor, 3), false);
    assert.equal(descriptor.has(PDFName.of("CIDSet")), false);
    descriptor.set(PDFName.of("CIDSet"), ctx.register(ctx.flateStream(Uint8Array.of(0x80))));
    assert.equal(updateCidSet(descriptor, -1), false);
    assert.equal(updateCidSet(descriptor, 9), true);
    assert.equal(updateCidSet(descriptor, 1), true);
    const written = descriptor.lookup(PDFName.of("CIDSet")) as PDFRawStream;
    assert.equal(written.dict.get(PDFName.of("Filter")), PDFName.of("FlateDecode"));
    assert.deepEqual(decodePdfStreamBytes(written), Uint8Array.of(0xc0, 0x40));
  });
});
