import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, test } from "node:test";
import { type PDFDict, PDFName, type PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import { SIMPLE_GLYPH_NAME_TO_UNICODE } from "../../../src/zez-aduz/fonts/glyph-names";
import { getSingleByteEncodingTable } from "../../../src/zez-aduz/fonts/simple-encodings";
import { buildSimpleFontEncodingCodec } from "../../../src/zez-aduz/fonts/simple-font-codec";
import { appendPageContent, hex, pdfText, simpleFontDocument, toolOutput } from "./font-fixtures";

function helvetica(pdfDoc: PDFDocument, encoding: unknown, extra: Record<string, unknown> = {}): PDFDict {
  const font = { Type: "Font", Subtype: "Type1", BaseFont: "Helvetica", Encoding: encoding, ...extra };
  return pdfDoc.context.obj(font as never) as unknown as PDFDict;
}

describe("simple-font codec through /Differences", () => {
  test("a Euro added by /Differences encodes, and pdftotext reads the written bytes as that text", async () => {
    const doc = await simpleFontDocument((pdfDoc) =>
      helvetica(
        pdfDoc,
        pdfDoc.context.obj({ Type: "Encoding", BaseEncoding: "StandardEncoding", Differences: [160, "Euro"] } as never),
      ),
    );
    const codec = buildSimpleFontEncodingCodec(doc.font);
    assert.ok(codec);
    const bytes = codec.encodeText("€5");
    assert.deepEqual(bytes, Uint8Array.of(160, 0x35));
    assert.equal(codec.decodeBytes(Uint8Array.of(0x70, 160, 0x35)), "p€5");
    appendPageContent(doc.pdfDoc, `BT /F1 12 Tf 20 100 Td (price ) Tj <${hex(bytes)}> Tj ET`);
    assert.equal((await pdfText(doc.pdfDoc)).trim(), "price €5");
  });

  test("an /Encoding reference to WinAnsi with [128 /Euro]; an unknown name keeps its code's base character", async () => {
    const doc = await simpleFontDocument((pdfDoc) =>
      helvetica(
        pdfDoc,
        pdfDoc.context.register(
          pdfDoc.context.obj({
            BaseEncoding: "WinAnsiEncoding",
            Differences: [128, "Euro", 65, "g123", "eacute", 1, "fi"],
          } as never),
        ),
        { Subtype: "TrueType" },
      ),
    );
    const codec = buildSimpleFontEncodingCodec(doc.font);
    assert.ok(codec);
    assert.equal(codec.decodeBytes(Uint8Array.of(128, 65, 66, 1)), "€Aé\uFB01");
    assert.deepEqual(codec.encodeText("€é"), Uint8Array.of(128, 0xe9), "the first code of é stays its reverse mapping");
    assert.deepEqual(codec.encodeText("\uFB01"), Uint8Array.of(1), "a character new to the table maps to its code");
  });

  test("every name of the glyph table reads as pdftotext reads it", async () => {
    const names = [...SIMPLE_GLYPH_NAME_TO_UNICODE.keys()].filter((name) => name !== "space");
    const codes = names.map((_, index) => index + 1);
    const doc = await simpleFontDocument((pdfDoc) =>
      helvetica(
        pdfDoc,
        pdfDoc.context.obj({
          BaseEncoding: "WinAnsiEncoding",
          Differences: [1, ...names],
        } as never),
      ),
    );
    const codec = buildSimpleFontEncodingCodec(doc.font);
    assert.ok(codec);
    // One glyph per line so that the extractor neither joins nor reorders them.
    const lines = codes.map((code, index) => `1 0 0 1 10 ${190 - index * 1.7} Tm <${hex(Uint8Array.of(code))}> Tj`);
    appendPageContent(doc.pdfDoc, `BT /F1 1 Tf ${lines.join("\n")} ET`);
    const extracted = (await pdfText(doc.pdfDoc))
      .split("\n")
      .map((line) => line.trim())
      .filter(Boolean);
    const decoded = codes.map((code) => codec.decodeBytes(Uint8Array.of(code)).normalize("NFKC"));
    assert.deepEqual(
      extracted.map((line) => line.normalize("NFKC")),
      decoded,
    );
  });
});

describe("simple-font codec widths, reasons and refusals", () => {
  test("segments are single bytes with /Widths from /FirstChar, else /MissingWidth", async () => {
    const doc = await simpleFontDocument((pdfDoc) =>
      helvetica(pdfDoc, "WinAnsiEncoding", {
        FirstChar: 65,
        Widths: [667, "x", 722],
        FontDescriptor: pdfDoc.context.obj({ Type: "FontDescriptor", MissingWidth: 250 } as never),
      }),
    );
    const segments = buildSimpleFontEncodingCodec(doc.font)?.segmentBytes(Uint8Array.of(65, 66, 67, 0x80));
    assert.deepEqual(
      segments?.map(({ text, bytes, advanceWidth }) => [text, [...bytes], advanceWidth]),
      [
        ["A", [65], 667],
        ["B", [66], 250],
        ["C", [67], 722],
        ["€", [0x80], 250],
      ],
    );
  });

  test("a standard Latin font without /Widths takes the published metrics, as pdftotext measures its words", async () => {
    const doc = await simpleFontDocument(
      (pdfDoc) =>
        helvetica(
          pdfDoc,
          pdfDoc.context.obj({
            BaseEncoding: "WinAnsiEncoding",
            Differences: [1, "Euro", "fi"],
          } as never),
          { BaseFont: "Times-Bold" },
        ),
      "BT /F1 50 Tf 10 100 Td (Wave\\001\\002y) Tj ET",
    );
    const widths = buildSimpleFontEncodingCodec(doc.font)
      ?.segmentBytes(Uint8Array.from([0x57, 0x61, 0x76, 0x65, 1, 2, 0x79]))
      .map((segment) => segment.advanceWidth);
    assert.ok(
      widths?.every((width) => typeof width === "number" && width > 0),
      String(widths),
    );
    const bbox = await toolOutput(doc.pdfDoc, "pdftotext", (path) => ["-bbox", path, "-"]);
    const word = bbox.match(/<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"/);
    assert.ok(word, bbox);
    const total = (widths as number[]).reduce((sum, width) => sum + width, 0);
    assert.ok(Math.abs(Number(word[2]) - Number(word[1]) - total * 0.05) < 0.05, `${bbox} against ${total}`);
  });

  test("an embedded program or a /Widths array leaves the published metrics unused", async () => {
    const embedded = await simpleFontDocument((pdfDoc) =>
      helvetica(pdfDoc, "WinAnsiEncoding", {
        FontDescriptor: pdfDoc.context.obj({
          FontFile: pdfDoc.context.register(pdfDoc.context.flateStream("x")),
        } as never),
      }),
    );
    const listed = await simpleFontDocument((pdfDoc) =>
      helvetica(pdfDoc, "WinAnsiEncoding", { FirstChar: 66, Widths: [1] }),
    );
    assert.deepEqual(
      buildSimpleFontEncodingCodec(embedded.font)
        ?.segmentBytes(Uint8Array.of(65))
        .map((s) => s.advanceWidth),
      [undefined],
    );
    assert.deepEqual(
      buildSimpleFontEncodingCodec(listed.font)
        ?.segmentBytes(Uint8Array.of(65, 66))
        .map((s) => s.advanceWidth),
      [undefined, 1],
    );
  });

  test("a character outside the encoding fails with the reason naming the encoding", async () => {
    const cases: [encoding: string | undefined, text: string, reason: string][] = [
      ["WinAnsiEncoding", "ab中", 'character "中" is not present in the active WinAnsiEncoding font encoding'],
      [undefined, "a€", 'character "€" is not present in the active StandardEncoding font encoding'],
      [
        "MacRomanEncoding",
        "Ω≠\u0100",
        'character "\u0100" is not present in the active MacRomanEncoding font encoding',
      ],
    ];
    for (const [encoding, text, reason] of cases) {
      const doc = await simpleFontDocument((pdfDoc) => helvetica(pdfDoc, encoding));
      const codec = buildSimpleFontEncodingCodec(doc.font);
      assert.equal(codec?.encodeText(text), undefined, text);
      assert.equal(codec?.explainEncodingFailure(text), reason);
      assert.equal(codec?.explainEncodingFailure(text.slice(0, 1)), undefined);
    }
  });

  test("no codec for a Type3 or Type0 font, or an encoding without a table", async () => {
    for (const [subtype, encoding] of [
      ["Type3", "WinAnsiEncoding"],
      ["Type0", "Identity-H"],
      ["Type1", "PDFDocEncoding"],
    ]) {
      const doc = await simpleFontDocument((pdfDoc) => helvetica(pdfDoc, encoding, { Subtype: subtype }));
      assert.equal(buildSimpleFontEncodingCodec(doc.font), undefined, `${subtype} ${encoding}`);
      assert.ok(doc.font.has(PDFName.of("Encoding")));
    }
  });
});

describe("single-byte encoding tables", () => {
  // Python's code pages, independent of the tables; WinAnsi leaves the five
  // codes cp1252 does not define as their Latin-1 characters.
  const pythonCodePage = (codec: string): string =>
    execFileSync(
      "python3",
      ["-c", `print("".join(bytes([c]).decode("${codec}", errors="ignore") or chr(c) for c in range(256)), end="")`],
      { encoding: "utf8" },
    );

  for (const [name, codec] of [
    ["WinAnsiEncoding", "cp1252"],
    ["MacRomanEncoding", "mac_roman"],
  ]) {
    test(`${name} decodes all 256 codes as the ${codec} code page does`, () => {
      assert.equal(getSingleByteEncodingTable(name)?.decode.join(""), pythonCodePage(codec));
    });
  }

  test("reverse maps: WinAnsi encodes only the encoding's code points, Standard only printable ASCII", () => {
    const winAnsi = getSingleByteEncodingTable("WinAnsiEncoding");
    assert.equal(winAnsi?.reverse.get("€"), 0x80);
    assert.equal(winAnsi?.reverse.get("\u0001"), undefined);
    const standard = getSingleByteEncodingTable("StandardEncoding");
    assert.deepEqual(
      [...(standard?.reverse.values() ?? [])],
      Array.from({ length: 95 }, (_, index) => index + 32),
    );
    assert.equal(getSingleByteEncodingTable("Symbol"), undefined);
    assert.equal(getSingleByteEncodingTable("toString"), undefined);
  });
});
