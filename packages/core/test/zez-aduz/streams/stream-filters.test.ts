import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { type PDFArray, PDFDocument, PDFName, PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";
import {
  decodePdfName,
  decodePdfStreamBytes,
  extractPdfStreamFilterNames,
  getPdfStreamEncodedBytes,
} from "../../../src/zez-aduz/streams/stream-filters";
import { readFilterFixture, storedStream } from "../support";

const SAMPLE = readFilterFixture("sample.bin");
const PNG_PARMS = { Colors: 3, Columns: 8 };
const TIFF8_PARMS = { Predictor: 2, Colors: 3, Columns: 8 };
const TIFF1_PARMS = { Predictor: 2, Colors: 1, BitsPerComponent: 1, Columns: 16 };

// Fixtures encoded by Ghostscript's filters (tests/fixtures/filters/generate.mjs).
const GHOSTSCRIPT_CASES: [fixture: string, dict: Record<string, unknown>][] = [
  ["sample.lzw", { Filter: "LZWDecode" }],
  ["sample.lzw-early0", { Filter: "LZWDecode", DecodeParms: { EarlyChange: 0 } }],
  ["sample.rl", { Filter: "RunLengthDecode" }],
  ["sample.a85", { Filter: "ASCII85Decode" }],
  ["sample.ahx", { Filter: "ASCIIHexDecode" }],
  ["sample.a85-flate", { Filter: ["ASCII85Decode", "FlateDecode"] }],
  ["sample.flate-png11", { Filter: "FlateDecode", DecodeParms: { Predictor: 11, ...PNG_PARMS } }],
  ["sample.flate-png12", { Filter: "FlateDecode", DecodeParms: { Predictor: 12, ...PNG_PARMS } }],
  ["sample.flate-png13", { Filter: "FlateDecode", DecodeParms: { Predictor: 13, ...PNG_PARMS } }],
  ["sample.flate-png14", { Filter: ["FlateDecode"], DecodeParms: [{ Predictor: 14, ...PNG_PARMS }] }],
  ["sample.lzw-tiff8", { Filter: "LZWDecode", DecodeParms: TIFF8_PARMS }],
  ["sample.lzw-tiff1", { Filter: "LZWDecode", DecodeParms: TIFF1_PARMS }],
];

describe("decodePdfStreamBytes against an independent encoder", () => {
  for (const [fixture, dict] of GHOSTSCRIPT_CASES) {
    test(`${fixture} ${JSON.stringify(dict)}`, async () => {
      const { stream } = await storedStream(readFilterFixture(fixture), dict);
      assert.deepEqual(decodePdfStreamBytes(stream), SAMPLE);
    });
  }

  test("zlib data, alone and under ASCIIHex in a chain", async () => {
    const deflated = new Uint8Array(deflateSync(SAMPLE));
    assert.deepEqual(decodePdfStreamBytes((await storedStream(deflated, { Filter: "FlateDecode" })).stream), SAMPLE);
    const hex = new TextEncoder().encode(`${Buffer.from(deflated).toString("hex")}>`);
    const chained = await storedStream(hex, { Filter: ["ASCIIHexDecode", "FlateDecode"], DecodeParms: [null, null] });
    assert.deepEqual(decodePdfStreamBytes(chained.stream), SAMPLE);
  });

  test("EarlyChange is read: early-change-0 data read with the default differs", async () => {
    const { stream } = await storedStream(readFilterFixture("sample.lzw-early0"), { Filter: "LZWDecode" });
    let decoded: Uint8Array | undefined;
    try {
      decoded = decodePdfStreamBytes(stream);
    } catch {
      decoded = undefined;
    }
    assert.notDeepEqual(decoded, SAMPLE);
  });

  test("an unfiltered stream answers its bytes", async () => {
    assert.deepEqual(decodePdfStreamBytes((await storedStream(SAMPLE, {})).stream), SAMPLE);
  });
});

describe("decodePdfStreamBytes retry and predictor safety", () => {
  const deflated = new Uint8Array(deflateSync(SAMPLE));

  test("malformed /DecodeParms without a predictor are dropped on the retry", async () => {
    for (const DecodeParms of [5, [7], { Predictor: 1, Columns: "x" }]) {
      const { stream } = await storedStream(deflated, { Filter: "FlateDecode", DecodeParms });
      assert.deepEqual(decodePdfStreamBytes(stream), SAMPLE, JSON.stringify(DecodeParms));
      assert.ok(stream.dict.has(PDFName.of("DecodeParms")), "the stream itself keeps its parameters");
    }
  });

  test("a predictor that cannot be applied fails instead of answering predicted bytes", async () => {
    const png = readFilterFixture("sample.flate-png12");
    const CASES: [string, Record<string, unknown>][] = [
      ["unknown predictor", { Predictor: 3, ...PNG_PARMS }],
      ["bad Columns", { Predictor: 12, Columns: "eight" }],
      ["bad BitsPerComponent", { Predictor: 12, BitsPerComponent: 3 }],
      ["wrong row length meets a row type above 4", { Predictor: 12, Colors: 1, Columns: 5 }],
    ];
    for (const [name, DecodeParms] of CASES) {
      const { stream } = await storedStream(png, { Filter: "FlateDecode", DecodeParms });
      assert.throws(() => decodePdfStreamBytes(stream), /predictor|Predictor|DecodeParms/, name);
    }
  });

  test("a filter outside the set fails; the stored JPEG bytes stay reachable", async () => {
    const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0xff, 0xd9]);
    const { stream } = await storedStream(jpeg, { Filter: "DCTDecode", Subtype: "Image" });
    assert.throws(() => decodePdfStreamBytes(stream), /DCTDecode/);
    assert.deepEqual(getPdfStreamEncodedBytes(stream), jpeg);
    for (const filter of ["JPXDecode", "CCITTFaxDecode", "JBIG2Decode", "Crypt"]) {
      const dict = stream.dict.clone();
      dict.set(PDFName.of("Filter"), PDFName.of(filter));
      assert.throws(() => decodePdfStreamBytes(PDFRawStream.of(dict, jpeg)), new RegExp(filter));
    }
  });

  test("corrupt Flate data fails", async () => {
    const { stream } = await storedStream(Uint8Array.from([1, 2, 3, 4, 5]), { Filter: "FlateDecode" });
    assert.throws(() => decodePdfStreamBytes(stream));
  });

  test("a stream built in memory answers its contents as they stand", async () => {
    const pdfDoc = await PDFDocument.create();
    const page = pdfDoc.addPage();
    page.drawRectangle({ x: 1, y: 2, width: 3, height: 4 });
    const contents = page.node.Contents() as PDFArray;
    const built = pdfDoc.context.lookup(contents.get(0));
    assert.ok(built && !(built instanceof PDFRawStream));
    assert.match(new TextDecoder().decode(decodePdfStreamBytes(built as never)), /1 0 0 1 1 2 cm\n[^]*3 4 l/);
  });
});

describe("extractPdfStreamFilterNames and decodePdfName", () => {
  test("no filter, one name, an array of names", async () => {
    assert.deepEqual(extractPdfStreamFilterNames((await storedStream(SAMPLE, {})).stream), []);
    assert.deepEqual(extractPdfStreamFilterNames((await storedStream(SAMPLE, { Filter: "LZWDecode" })).stream), [
      "LZWDecode",
    ]);
    const chain = await storedStream(SAMPLE, { Filter: ["ASCII85Decode", "FlateDecode"] });
    assert.deepEqual(extractPdfStreamFilterNames(chain.stream), ["ASCII85Decode", "FlateDecode"]);
  });

  test("an array element that is not a name fails", async () => {
    const { stream } = await storedStream(SAMPLE, { Filter: ["FlateDecode", 4] });
    assert.throws(() => extractPdfStreamFilterNames(stream), /not a name/);
  });

  test("decodePdfName decodes #xx escapes and answers undefined for other objects", () => {
    assert.equal(decodePdfName(PDFName.of("A#20B")), "A B");
    assert.equal(decodePdfName(undefined), undefined);
  });
});
