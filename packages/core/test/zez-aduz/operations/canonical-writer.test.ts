import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  canonicalizePdfContentStream,
  roundPdfContentNumericOperators,
  serializeCanonicalPdfNumberToken,
} from "../../../src/zez-aduz/operations/canonical-writer";
import { latin1BytesToString, latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import { formatPdfNumber } from "../../../src/zez-aduz/syntax/numbers";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { tokenizeContentStream, tokenizeContentStreamToStore } from "../../../src/zez-aduz/syntax/tokenizer";

const text = (bytes: Uint8Array | null) => (bytes === null ? null : latin1BytesToString(bytes));

describe("formatPdfNumber", () => {
  const CASES: [number, string][] = [
    [1.5, "1.5"],
    [2, "2"],
    [-0.0000004, "0"],
    [0.1234567, "0.123457"],
    [-2.25, "-2.25"],
    [-0, "0"],
    [Number.NaN, "0"],
    [Number.POSITIVE_INFINITY, "0"],
    [0.000001, "0.000001"],
    [100, "100"],
    [1e21, "1000000000000000000000"],
  ];
  for (const [value, expected] of CASES)
    test(`${value} → ${expected}`, () => assert.equal(formatPdfNumber(value), expected));
});

describe("serializeCanonicalPdfNumberToken", () => {
  const CASES: [raw: string, places: number | undefined, expected: string][] = [
    ["0.500", undefined, ".5"],
    ["-0.25", undefined, "-.25"],
    ["3.000", undefined, "3"],
    ["1.23456", 2, "1.23"],
    ["4.", undefined, "4"],
    ["-0.0", undefined, "0"],
    ["-0.001", 2, "0"],
    ["12", 0, "12"],
    ["2.5", 0, "3"],
    ["0.0000001", undefined, ".0000001"],
    ["+.25", undefined, ".25"],
    ["1.5", 3, "1.5"],
  ];
  for (const [raw, places, expected] of CASES) {
    test(`${raw} (${places ?? "any"} places) → ${expected}`, () => {
      const [token] = tokenizeContentStream(raw);
      assert.equal(serializeCanonicalPdfNumberToken(token, { maxDecimalPlaces: places }), expected);
    });
  }

  test("a token without a numeric value keeps its raw text", () => {
    const [token] = tokenizeContentStream("1e3");
    assert.equal(serializeCanonicalPdfNumberToken(token), "1e3");
  });
});

describe("canonicalizePdfContentStream", () => {
  test("one space between tokens, comments gone, numbers canonical", () => {
    const source = "q  0.500 0 0 1.000 10 20 cm\n% a comment\nQ";
    assert.equal(text(canonicalizePdfContentStream(source)), "q .5 0 0 1 10 20 cm Q");
  });

  test("trailing-point numbers are rewritten as integers, not left as words", () => {
    assert.equal(text(canonicalizePdfContentStream("4. 700 Td")), "4 700 Td");
  });

  test("inline image data is set off by line feeds and keeps every byte", () => {
    const data = "\x00 \x80EI\xff ";
    const canonical = text(canonicalizePdfContentStream(`BI /W 2 ID ${data}EI Q`));
    assert.equal(canonical, `BI /W 2 ID\n${data}\nEI Q`);
    const reread = tokenizeContentStream(canonical!).find((token) => token.kind === "inlineImageData");
    assert.equal(reread?.raw, `${data}\n`);
  });

  // Numbers written in their shortest form are copied as they are; these
  // sit on either side of the limits of that copy.
  const NUMBERS: [source: string, places: number | undefined, expected: string][] = [
    ["0.000001 0.0000001 -0.5 0.5 .5 0 -0", undefined, ".000001 .0000001 -.5 .5 .5 0 0"],
    ["123456789012345 12345678901234567 0012 12.50 7.", undefined, "123456789012345 12345678901234568 12 12.5 7"],
    [
      "1.00000000000000000001 0.30000000000000004441 1234567.89012345",
      undefined,
      "1 .30000000000000004 1234567.89012345",
    ],
    ["2.5 1.25 -3.75 0.05", 1, "2.5 1.3 -3.8 .1"],
  ];
  for (const [source, places, expected] of NUMBERS) {
    test(`numbers ${source} (${places ?? "any"} places)`, () => {
      assert.equal(text(canonicalizePdfContentStream(source, { maxDecimalPlaces: places })), expected);
    });
  }

  test("a stream without tokens gives null", () => {
    assert.equal(canonicalizePdfContentStream("  % only a comment\n"), null);
  });

  test("written from a token store, it is the same as from the bytes the store was made of", () => {
    const data = "\x00 \x80EI\xff ";
    const bytes = latin1StringToBytes(`q 0.500 0 0 1.000 10 20 cm % note\nBI /W 2 ID ${data}EI BT (a\\)b) Tj ET Q`);
    const tokens = tokenizeContentStreamToStore(bytes);
    assert.equal(text(canonicalizePdfContentStream(tokens)), text(canonicalizePdfContentStream(bytes)));
    assert.equal(
      text(canonicalizePdfContentStream(tokens)),
      `q .5 0 0 1 10 20 cm BI /W 2 ID\n${data}\nEI BT (a\\)b) Tj ET Q`,
    );
  });
});

describe("roundPdfContentNumericOperators", () => {
  const source = "1.23456 2.0001 m 3.14159 4.5 l (1.23456) Tj 0.5 0 0 0.5 0 0 cm";

  test("only numbers of the chosen operators change; every other byte stays", () => {
    const rounded = roundPdfContentNumericOperators(latin1StringToBytes(source), {
      operators: ["m", "l"],
      maxDecimalPlaces: 2,
    });
    assert.equal(text(rounded), "1.23 2 m 3.14 4.5 l (1.23456) Tj 0.5 0 0 0.5 0 0 cm");
  });

  test("supplied operations are used as they are", () => {
    const operations = parseContentStreamOperations(source).filter((operation) => operation.operator === "l");
    const rounded = roundPdfContentNumericOperators(source, {
      operations,
      operators: new Set(["m", "l"]),
      maxDecimalPlaces: 1,
    });
    assert.equal(text(rounded), "1.23456 2.0001 m 3.1 4.5 l (1.23456) Tj 0.5 0 0 0.5 0 0 cm");
  });

  test("null when nothing changes, no operator is given, or there are no operations", () => {
    assert.equal(roundPdfContentNumericOperators("1 2 m", { operators: ["m"], maxDecimalPlaces: 2 }), null);
    assert.equal(roundPdfContentNumericOperators(source, { operators: [] }), null);
    assert.equal(roundPdfContentNumericOperators("1 2 3", { operators: ["m"] }), null);
  });
});
