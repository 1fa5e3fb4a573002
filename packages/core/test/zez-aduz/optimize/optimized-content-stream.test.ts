import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { describe, test } from "node:test";
import {
  buildOptimizedPageContentStream,
  type OptimizedContentStreamOptions,
} from "../../../src/zez-aduz/optimize/optimized-content-stream";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { latin1BytesToString, latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import { inflatedText, pathHeavyContent } from "./support";

const FORM_OPTIONS: OptimizedContentStreamOptions = {
  minimumPathConstructionCount: 10_000,
  precisionReductionMaxDecimalPlaces: 1,
};
const PATH_OPERATORS = new Set(["m", "l", "c", "re"]);

/** Most fraction digits of any path coordinate of a stream's text. */
function maxPathDecimals(text: string): number {
  let most = 0;
  for (const operation of parseContentStreamOperations(text)) {
    if (!PATH_OPERATORS.has(operation.operator)) continue;
    for (const operand of operation.operands) {
      const point = operand.raw.indexOf(".");
      if (point >= 0) most = Math.max(most, operand.raw.length - point - 1);
    }
  }
  return most;
}

function dictOf(pdfDoc: PDFDocument, entries: Record<string, unknown>): PDFDict {
  return pdfDoc.context.obj(entries as never) as unknown as PDFDict;
}

describe("buildOptimizedPageContentStream: when path coordinates are rounded", () => {
  // Rounding must never win when it is not allowed, so each stream offers a
  // rounded form that would compress far better.
  const CASES: {
    name: string;
    level: string;
    content: Parameters<typeof pathHeavyContent>[0];
    matrix?: number[];
    options?: OptimizedContentStreamOptions;
    places: number | null;
  }[] = [
    { name: "medium never rounds", level: "medium", content: { pathOperations: 60_000 }, places: null },
    {
      name: "high rounds a 60,000-path stream to 2 places",
      level: "high",
      content: { pathOperations: 60_000 },
      places: 2,
    },
    { name: "max rounds too", level: "max", content: { pathOperations: 60_000 }, places: 2 },
    {
      name: "55,000 paths with 5,000 text shows are not rounded",
      level: "high",
      content: { pathOperations: 55_000, textOperations: 5_000 },
      places: null,
    },
    {
      name: "52,000 paths with 2,601 text shows are not rounded",
      level: "high",
      content: { pathOperations: 52_000, textOperations: 2_601 },
      places: null,
    },
    {
      name: "52,000 paths with 2,600 text shows are",
      level: "high",
      content: { pathOperations: 52_000, textOperations: 2_600 },
      places: 2,
    },
    { name: "49,999 paths are too few for a page", level: "high", content: { pathOperations: 49_999 }, places: null },
    {
      name: "a 1,000,001-byte stream is never rounded",
      level: "high",
      content: { pathOperations: 50_000, decimals: 4, padToBytes: 1_000_001 },
      places: null,
    },
    {
      name: "a 1,000,000-byte stream may be",
      level: "high",
      content: { pathOperations: 50_000, decimals: 4, padToBytes: 1_000_000 },
      places: 2,
    },
    {
      name: "a 499,999-byte stream is not",
      level: "high",
      content: { pathOperations: 30_000, padToBytes: 499_999 },
      options: FORM_OPTIONS,
      places: null,
    },
    {
      name: "a 500,000-byte one may be",
      level: "high",
      content: { pathOperations: 30_000, padToBytes: 500_000 },
      options: FORM_OPTIONS,
      places: 1,
    },
    {
      name: "a form of 12,000 paths and 600,000 bytes is rounded to 1 place",
      level: "high",
      content: { pathOperations: 12_000, decimals: 4, padToBytes: 600_000 },
      options: FORM_OPTIONS,
      places: 1,
    },
    {
      name: "a form under a x500 /Matrix is not",
      level: "high",
      content: { pathOperations: 12_000, decimals: 4, padToBytes: 600_000 },
      matrix: [500, 0, 0, 500, 0, 0],
      options: FORM_OPTIONS,
      places: null,
    },
    {
      name: "a form under a rotating, shrinking /Matrix is",
      level: "high",
      content: { pathOperations: 12_000, decimals: 4, padToBytes: 600_000 },
      matrix: [0, -0.5, 1, 0, 30, 700],
      options: FORM_OPTIONS,
      places: 1,
    },
    {
      name: "a page under 500 0 0 500 0 0 cm is not",
      level: "high",
      content: { pathOperations: 60_000, prefix: "500 0 0 500 0 0 cm" },
      places: null,
    },
    {
      name: "a page whose later cm shears by 2 is not",
      level: "high",
      content: { pathOperations: 60_000, prefix: "q .5 0 0 .5 0 0 cm Q 1 2 0 1 0 0 cm" },
      places: null,
    },
    {
      name: "a page under a shrinking cm is",
      level: "high",
      content: { pathOperations: 60_000, prefix: "0.5 0 0 -1 0 792 cm" },
      places: 2,
    },
    {
      name: "a malformed cm counts as scaling",
      level: "high",
      content: { pathOperations: 60_000, prefix: "1 0 0 cm" },
      places: null,
    },
  ];
  for (const { name, level, content, matrix, options, places } of CASES) {
    test(name, async () => {
      const pdfDoc = await PDFDocument.create();
      const decoded = pathHeavyContent(content);
      if (content.padToBytes === undefined) {
        assert.ok(
          decoded.length >= 500_000 && decoded.length <= 1_000_000,
          `${decoded.length} bytes is outside the rounding range`,
        );
      }
      const dict = matrix ? dictOf(pdfDoc, { Matrix: matrix }) : undefined;
      const result = buildOptimizedPageContentStream(pdfDoc, decoded, decoded.length, level, dict, options);
      assert.ok(result, "a Flate form of plain text is always smaller");
      assert.equal(result.precisionReduced, places !== null);
      const written = inflatedText(result.stream);
      const input = latin1BytesToString(decoded);
      if (places === null) {
        assert.equal(maxPathDecimals(written), maxPathDecimals(input));
        // Unrounded variants keep every coordinate's value.
        const values = (text: string) =>
          parseContentStreamOperations(text).flatMap((operation) =>
            operation.operands.filter((operand) => operand.kind === "number").map((operand) => operand.value),
          );
        assert.deepEqual(values(written), values(input));
      } else {
        assert.equal(maxPathDecimals(written), places);
      }
    });
  }
});

describe("buildOptimizedPageContentStream: the choice", () => {
  const TEXT = "q  0.500 0 0 1.000 10 20 cm\n% a comment\nBT /F1 12.000 Tf 72.0 700.0 Td (Hello) Tj ET\nQ\n";

  test("plain text comes back Flate-compressed in canonical form, keeping the caller's entries", async () => {
    const pdfDoc = await PDFDocument.create();
    const text = TEXT.repeat(40);
    const dict = dictOf(pdfDoc, {
      Length: 9999,
      Filter: "ASCIIHexDecode",
      DecodeParms: { Predictor: 12 },
      BBox: [0, 0, 10, 10],
      Foo: "Bar",
    });
    const result = buildOptimizedPageContentStream(pdfDoc, latin1StringToBytes(text), text.length, "medium", dict);
    assert.ok(result);
    assert.deepEqual(
      { canonicalized: result.canonicalized, precisionReduced: result.precisionReduced },
      { canonicalized: true, precisionReduced: false },
    );
    assert.ok(inflatedText(result.stream).startsWith("q .5 0 0 1 10 20 cm BT /F1 12 Tf 72 700 Td (Hello) Tj ET Q q"));
    const keys = result.stream.dict
      .keys()
      .map((key) => key.decodeText())
      .sort();
    assert.deepEqual(keys, ["BBox", "Filter", "Foo"]);
    assert.equal(result.stream.dict.lookup(PDFName.of("Filter")), PDFName.of("FlateDecode"));
    assert.equal(
      dict.lookup(PDFName.of("Filter")),
      PDFName.of("ASCIIHexDecode"),
      "the caller's dictionary is not changed",
    );
  });

  test("without canonicalisation the text is deflated as it is", async () => {
    const pdfDoc = await PDFDocument.create();
    const text = TEXT.repeat(40);
    const result = buildOptimizedPageContentStream(pdfDoc, latin1StringToBytes(text), text.length, "low", undefined, {
      allowCanonicalization: false,
    });
    assert.ok(result);
    assert.equal(result.canonicalized, false);
    assert.equal(inflatedText(result.stream), text);
  });

  test("a canonical text keeps its bytes and is not flagged", async () => {
    const pdfDoc = await PDFDocument.create();
    const text = "q 1 0 0 1 10 20 cm Q ".repeat(50).trimEnd();
    const result = buildOptimizedPageContentStream(pdfDoc, latin1StringToBytes(text), text.length, "high", undefined);
    assert.ok(result);
    assert.equal(result.canonicalized, false);
    assert.equal(inflatedText(result.stream), text);
  });

  test("the result is strictly shorter than the stored size, or there is none", async () => {
    const pdfDoc = await PDFDocument.create();
    const bytes = latin1StringToBytes(TEXT.repeat(40));
    const best = buildOptimizedPageContentStream(pdfDoc, bytes, Number.MAX_SAFE_INTEGER, "max", undefined);
    assert.ok(best);
    const size = best.stream.contents.length;
    assert.equal(buildOptimizedPageContentStream(pdfDoc, bytes, size, "max", undefined), null);
    assert.equal(
      buildOptimizedPageContentStream(pdfDoc, bytes, size + 1, "max", undefined)?.stream.contents.length,
      size,
    );
  });

  test("a stream already deflated at level 9 is not replaced at level 4", async () => {
    const pdfDoc = await PDFDocument.create();
    const bytes = pathHeavyContent({ pathOperations: 4_000, decimals: 2 });
    const stored = deflateSync(bytes, { level: 9 }).length;
    assert.equal(buildOptimizedPageContentStream(pdfDoc, bytes, stored, "low", undefined), null);
  });

  test("a text above 16 MiB is deflated as it is, never tokenized for its canonical form", async () => {
    const pdfDoc = await PDFDocument.create();
    const unit = "q  1.000 0 0 1.000 0 0 cm Q\n";
    const text = unit.repeat(Math.ceil((16 * 1024 * 1024 + 1) / unit.length));
    const result = buildOptimizedPageContentStream(pdfDoc, latin1StringToBytes(text), text.length, "low", undefined);
    assert.ok(result);
    assert.equal(result.canonicalized, false);
    assert.equal(inflatedText(result.stream), text);
  });

  const NOTHING: [string, string, string][] = [
    ["empty text", "", "high"],
    ["level none", TEXT, "none"],
    ["an unknown level", TEXT, "extreme"],
  ];
  for (const [name, text, level] of NOTHING) {
    test(`${name} gives nothing`, async () => {
      const pdfDoc = await PDFDocument.create();
      assert.equal(buildOptimizedPageContentStream(pdfDoc, latin1StringToBytes(text), 1e9, level, undefined), null);
    });
  }
});
