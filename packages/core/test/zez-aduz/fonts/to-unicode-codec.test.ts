import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import fontkit from "@pdf-lib/fontkit";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { createFontTextCodecCache, resolveFontTextCodec } from "../../../src/zez-aduz/fonts/font-codec-resolver";
import { isPredominantlyRightToLeft, reverseRightToLeftOrder } from "../../../src/zez-aduz/fonts/font-text-codec";
import { buildToUnicodeFontCodec } from "../../../src/zez-aduz/fonts/to-unicode-codec";
import { PDFArray, PDFDict, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import {
  appendPageContent,
  type FontDocument,
  hex,
  identityHFontDocument,
  LIBERATION_SANS,
  pdfText,
  registerCMap,
  simpleFontDocument,
  toolOutput,
} from "./font-fixtures";

// The program read on its own, to know each glyph's id and advance without the codec.
const program = fontkit.create(new Uint8Array(readFileSync(LIBERATION_SANS)));

function glyphOf(character: string): { id: number; width: number } {
  const glyph = program.glyphForCodePoint(character.codePointAt(0) as number);
  return { id: glyph.id, width: (glyph.advanceWidth * 1000) / program.unitsPerEm };
}

function codeOf(text: string): string {
  return Array.from(text, (character) => glyphOf(character).id.toString(16).padStart(4, "0").toUpperCase()).join("");
}

function parts(doc: FontDocument): { descendant: PDFDict; descriptor: PDFDict } {
  const descendant = doc.font.lookup(PDFName.of("DescendantFonts"), PDFArray).lookup(0, PDFDict);
  return { descendant, descriptor: descendant.lookup(PDFName.of("FontDescriptor"), PDFDict) };
}

function codecOf(doc: FontDocument) {
  const codec = resolveFontTextCodec(doc.resources, doc.fontName, createFontTextCodecCache());
  assert.ok(codec);
  return codec;
}

describe("Identity-H font taking characters it was never used for", () => {
  test("new glyphs get ToUnicode, /W and CIDSet entries that pdftotext, pdffonts and qpdf read", async () => {
    const doc = await identityHFontDocument("Hello", { cidSet: 2 });
    const codec = codecOf(doc);
    assert.equal(codec.rtlLogicalOrder, true);
    const bytes = codec.encodeText("ZZZ bZ");
    assert.ok(bytes);
    assert.equal(hex(bytes), codeOf("ZZZ bZ"));
    appendPageContent(doc.pdfDoc, `BT /${doc.fontName} 100 Tf 20 100 Td <${hex(bytes)}> Tj ET`);

    assert.match(await pdfText(doc.pdfDoc), /^Hello\s+ZZZ bZ\s*$/);
    const fonts = (await toolOutput(doc.pdfDoc, "pdffonts", (path) => [path])).trim().split("\n").slice(2);
    assert.equal(fonts.length, 1, fonts.join("\n"));
    assert.match(fonts[0], /CID TrueType\s+Identity-H\s+yes\s+no\s+yes/);

    // The extractor places the word by the font's /W widths: unlisted glyphs would be 1000 wide.
    const bbox = await toolOutput(doc.pdfDoc, "pdftotext", (path) => ["-bbox", path, "-"]);
    const word = bbox.match(/<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">ZZZ<\/word>/);
    assert.ok(word, bbox);
    assert.ok(Math.abs(Number(word[2]) - Number(word[1]) - 3 * glyphOf("Z").width * 0.1) < 0.05);

    const cidSetRef = parts(doc).descriptor.get(PDFName.of("CIDSet")) as PDFRef;
    const cidSet = await toolOutput(doc.pdfDoc, "qpdf", (path) => [
      `--show-object=${cidSetRef.objectNumber}`,
      "--filtered-stream-data",
      path,
    ]);
    const setBits = Array.from(Buffer.from(cidSet, "latin1"))
      .flatMap((byte, index) => Array.from({ length: 8 }, (_, bit) => (byte & (0x80 >> bit) ? index * 8 + bit : -1)))
      .filter((cid) => cid >= 0);
    assert.deepEqual(
      setBits,
      [glyphOf(" ").id, glyphOf("Z").id, glyphOf("b").id].sort((a, b) => a - b),
      "one bit for each glyph the font did not map yet",
    );
  });

  test("the saved file's font decodes the new codes, and characters it maps already add nothing", async () => {
    const doc = await identityHFontDocument("Hello");
    const toUnicodeBefore = doc.font.get(PDFName.of("ToUnicode"));
    assert.equal(hex(codecOf(doc).encodeText("Hole") as Uint8Array), codeOf("Hole"));
    assert.equal(doc.font.get(PDFName.of("ToUnicode")), toUnicodeBefore);
    assert.ok(codecOf(doc).encodeText("Quiz"));
    const saved = await loadPdfDocument(await savePdfNextDocument(doc.pdfDoc, { useObjectStreams: false }));
    const fonts = saved.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict).lookup(PDFName.of("Font"), PDFDict);
    const reread = buildToUnicodeFontCodec(fonts.lookup(PDFName.of(doc.fontName), PDFDict));
    assert.equal(reread?.decodeBytes(Buffer.from(codeOf("QuizHello"), "hex")), "QuizHello");
    assert.deepEqual(
      reread?.segmentBytes(Buffer.from(codeOf("Qu"), "hex")).map((segment) => segment.advanceWidth),
      [glyphOf("Q").width, glyphOf("u").width],
    );
  });

  test("right-to-left text is reversed into visual order before encoding, numbers kept left to right", async () => {
    const codec = codecOf(await identityHFontDocument("Hello"));
    assert.equal(hex(codec.encodeText("שלום") as Uint8Array), codeOf("םולש"));
    assert.equal(hex(codec.encodeText("אב12") as Uint8Array), codeOf("12בא"));
    assert.equal(hex(codec.encodeText("שלום 12") as Uint8Array), codeOf("12 םולש"));
    assert.equal(hex(codec.encodeText("אב123") as Uint8Array), codeOf("אב123"), "fewer than half right-to-left");
    assert.equal(reverseRightToLeftOrder("אב 3.14"), "3.14 בא");
    assert.equal(reverseRightToLeftOrder(reverseRightToLeftOrder("אב 1,5 ג 22")), "אב 1,5 ג 22");
    assert.equal(isPredominantlyRightToLeft("\uFB1D\uFEFC"), true);
    assert.equal(isPredominantlyRightToLeft("123"), false);
  });
});

describe("Identity-H characters that cannot be added", () => {
  test("each reason sentence, and a failing text leaves the font as it was", async () => {
    const conflict = await identityHFontDocument("Hello");
    const zCode = codeOf("Z");
    conflict.font.set(
      PDFName.of("ToUnicode"),
      registerCMap(conflict.pdfDoc, `beginbfchar\n<${zCode}> <0051>\nendbfchar`),
    );
    const brokenProgram = await identityHFontDocument("Hello");
    parts(brokenProgram).descriptor.set(PDFName.of("FontFile2"), registerCMap(brokenProgram.pdfDoc, "not a font"));
    const mappedGlyphs = await identityHFontDocument("Hello");
    parts(mappedGlyphs).descendant.set(PDFName.of("CIDToGIDMap"), registerCMap(mappedGlyphs.pdfDoc, "\u0000\u0001"));
    const plain = await identityHFontDocument("Hello");
    const cases: [doc: FontDocument, text: string, reason: string][] = [
      [plain, "Quiz中", 'glyph for "中" is not present in the embedded font program'],
      [plain, "Quiz\u{1F600}", 'glyph for "\u{1F600}" is not present in the embedded font program'],
      [conflict, "QuiZ", `CID ${glyphOf("Z").id} is already mapped to "Q" in the current ToUnicode map`],
      [brokenProgram, "HeZ", "the embedded font program could not be inspected (Unknown font format)"],
      [mappedGlyphs, "HeZ", 'character "Z" is not present in the current font map'],
    ];
    for (const [doc, text, reason] of cases) {
      const codec = codecOf(doc);
      const toUnicode = doc.font.get(PDFName.of("ToUnicode"));
      const widths = parts(doc).descendant.get(PDFName.of("W"));
      assert.equal(codec.encodeText(text), undefined, text);
      assert.equal(codec.explainEncodingFailure(text), reason);
      assert.equal(doc.font.get(PDFName.of("ToUnicode")), toUnicode, "no ToUnicode written");
      assert.equal(parts(doc).descendant.get(PDFName.of("W")), widths, "no /W written");
    }
    assert.equal(codecOf(plain).explainEncodingFailure("Quiz"), undefined);
  });

  test("fonts other than Identity-H encode only what their CMap maps", async () => {
    const doc = await identityHFontDocument("Hello");
    doc.font.set(PDFName.of("Encoding"), PDFName.of("Identity-V"));
    const codec = codecOf(doc);
    assert.equal(codec.rtlLogicalOrder, false);
    assert.equal(hex(codec.encodeText("Hole") as Uint8Array), codeOf("Hole"));
    assert.equal(codec.explainEncodingFailure("Hz"), 'character "z" is not present in the current font map');
    assert.equal(codec.encodeText("ש"), undefined);
  });
});

describe("ToUnicode codec decoding", () => {
  test("the longest mapped code wins, an unmapped byte reads as Latin-1, one segment per step", async () => {
    const doc = await simpleFontDocument(
      (pdfDoc) =>
        pdfDoc.context.obj({
          Type: "Font",
          Subtype: "TrueType",
          BaseFont: "Demo",
          FirstChar: 65,
          Widths: [500, 600],
          ToUnicode: registerCMap(
            pdfDoc,
            [
              "2 begincodespacerange",
              "<00> <FF>",
              "<4100> <41FF>",
              "endcodespacerange",
              "2 beginbfchar",
              "<41> <0041>",
              "<4142> <03A9>",
              "endbfchar",
            ].join("\n"),
          ),
        } as never) as unknown as PDFDict,
    );
    const codec = buildToUnicodeFontCodec(doc.font);
    assert.equal(codec?.decodeBytes(Uint8Array.of(0x41, 0x42, 0x41, 0x42, 0x43, 0x41)), "ΩΩCA");
    assert.equal(codec?.decodeBytes(Uint8Array.of(0x41, 0x41, 0x42)), "AΩ");
    assert.deepEqual(
      codec
        ?.segmentBytes(Uint8Array.of(0x41, 0x42, 0x42, 0x41))
        .map(({ text, bytes, advanceWidth }) => [text, hex(bytes), advanceWidth]),
      [
        ["Ω", "4142", undefined],
        ["B", "42", 600],
        ["A", "41", 500],
      ],
    );
    assert.equal(codec?.rtlLogicalOrder, false);
  });
});

describe("ToUnicode codec widths", () => {
  test("a CID takes its /W width, else /DW, else 1000; an unmapped byte reads as Latin-1", async () => {
    const doc = await identityHFontDocument("Hello");
    const { descendant } = parts(doc);
    const h = glyphOf("H").id;
    descendant.set(PDFName.of("W"), doc.pdfDoc.context.obj([h, [700]] as never));
    const widths = () =>
      codecOf(doc)
        .segmentBytes(Buffer.from(codeOf("He"), "hex"))
        .map((segment) => segment.advanceWidth);
    assert.deepEqual(widths(), [700, 1000]);
    descendant.set(PDFName.of("DW"), doc.pdfDoc.context.obj(333));
    assert.deepEqual(widths(), [700, 333]);
    assert.deepEqual(
      codecOf(doc)
        .segmentBytes(Uint8Array.of(0xff, 0x41))
        .map(({ text, bytes }) => [text, [...bytes]]),
      [
        ["\u00FF", [0xff]],
        ["A", [0x41]],
      ],
    );
  });
});
