import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  createFontTextCodecCache,
  extractTextShownByOperationWithFontCodec,
  getFontResourceNameFromTf,
  resolveFontTextCodec,
} from "../../../src/zez-aduz/fonts/font-codec-resolver";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { PDFDict, type PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { registerCMap, simpleFontDocument } from "./font-fixtures";

const CYRILLIC_A_FOR_41 = "beginbfchar\n<41> <0416>\nendbfchar";

function font(pdfDoc: PDFDocument, extra: Record<string, unknown> = {}): PDFDict {
  return pdfDoc.context.obj({
    Type: "Font",
    Subtype: "Type1",
    BaseFont: "Helvetica",
    Encoding: "WinAnsiEncoding",
    ...extra,
  } as never) as unknown as PDFDict;
}

describe("resolveFontTextCodec", () => {
  test("the ToUnicode codec comes first, the simple-font codec next, else none", async () => {
    const withCMap = await simpleFontDocument((pdfDoc) =>
      font(pdfDoc, { ToUnicode: registerCMap(pdfDoc, CYRILLIC_A_FOR_41) }),
    );
    const plain = await simpleFontDocument((pdfDoc) => font(pdfDoc));
    const type3 = await simpleFontDocument((pdfDoc) => font(pdfDoc, { Subtype: "Type3" }));
    const bytes = Uint8Array.of(0x41, 0x80);
    assert.equal(
      resolveFontTextCodec(withCMap.resources, "F1", createFontTextCodecCache())?.decodeBytes(bytes),
      "Ж\u0080",
    );
    assert.equal(resolveFontTextCodec(plain.resources, "F1", createFontTextCodecCache())?.decodeBytes(bytes), "A€");
    assert.equal(resolveFontTextCodec(type3.resources, "F1", createFontTextCodecCache()), undefined);
    assert.equal(resolveFontTextCodec(plain.resources, "F2", createFontTextCodecCache()), undefined);
    assert.equal(resolveFontTextCodec(undefined, "F1", createFontTextCodecCache()), undefined);
  });

  test("one codec per font for a walk: by resources and name, and for the same font under other resources", async () => {
    const doc = await simpleFontDocument((pdfDoc) => font(pdfDoc));
    const cache = createFontTextCodecCache();
    const codec = resolveFontTextCodec(doc.resources, "F1", cache);
    assert.ok(codec);
    assert.equal(resolveFontTextCodec(doc.resources, "F1", cache), codec);
    const fontRef = doc.resources.lookup(PDFName.of("Font"), PDFDict).get(PDFName.of("F1"));
    const otherResources = doc.pdfDoc.context.obj({ Font: { G7: fontRef } } as never) as unknown as PDFDict;
    assert.equal(resolveFontTextCodec(otherResources, "G7", cache), codec);
    assert.notEqual(
      resolveFontTextCodec(doc.resources, "F1", createFontTextCodecCache()),
      codec,
      "a new walk builds anew",
    );
  });

  test("a font past a bound fails naming the font, and is not cached as a font without codec", async () => {
    const doc = await simpleFontDocument((pdfDoc) =>
      font(pdfDoc, {
        ToUnicode: registerCMap(pdfDoc, "beginbfrange\n<000000> <FFFFFF> <0041>\nendbfrange"),
      }),
    );
    const cache = createFontTextCodecCache();
    const fontRef = doc.resources.lookup(PDFName.of("Font"), PDFDict).get(PDFName.of("F1"));
    const expected = (error: unknown) =>
      error instanceof PdfEngineError &&
      error.objectRef === String(fontRef) &&
      error.message ===
        "font /F1 could not be read: the ToUnicode CMap has a bfrange <000000> <FFFFFF> of more than " + "65,536 codes";
    assert.throws(() => resolveFontTextCodec(doc.resources, "F1", cache), expected);
    assert.throws(() => resolveFontTextCodec(doc.resources, "F1", cache), expected);
  });
});

describe("show operations through a codec", () => {
  const operations = parseContentStreamOperations(
    "BT /F#31 9 Tf (AB) Tj [(A) -20 <4142> 5] TJ (A) ' 1 2 (B) \" Tj 3 Tf ET",
  );

  test("Tf names its font by its first name operand as written", () => {
    assert.deepEqual(operations.map(getFontResourceNameFromTf), [
      undefined,
      "F#31",
      ...new Array(6).fill(undefined),
      undefined,
    ]);
  });

  test("each show operator decodes its strings through the codec, and without one as Latin-1", async () => {
    const doc = await simpleFontDocument((pdfDoc) =>
      font(pdfDoc, { ToUnicode: registerCMap(pdfDoc, CYRILLIC_A_FOR_41) }),
    );
    const codec = resolveFontTextCodec(doc.resources, "F1", createFontTextCodecCache());
    assert.deepEqual(
      operations.map((operation) => extractTextShownByOperationWithFontCodec(operation, codec)),
      [null, null, "ЖB", "ЖЖB", "Ж", "B", "", null, null],
    );
    assert.deepEqual(
      operations.map((operation) => extractTextShownByOperationWithFontCodec(operation, undefined)),
      [null, null, "AB", "AAB", "A", "B", "", null, null],
    );
  });
});
