import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  CONTENT_STREAM_OPERATORS,
  type ContentStreamOperation,
  parseContentStreamOperations,
} from "../../../src/zez-aduz/operations/operations";

function summarize(operations: ContentStreamOperation[]): [string, ...string[]][] {
  return operations.map((operation) => [operation.operator, ...operation.operands.map((operand) => operand.raw)]);
}

const CASES: [name: string, source: string, expected: [string, ...string[]][]][] = [
  ["a text object", "BT /F1 12 Tf (a\\)b) Tj ET", [["BT"], ["Tf", "/F1", "12"], ["Tj", "(a\\)b)"], ["ET"]]],
  [
    "a trailing-point number stays an operand of Td",
    "4. 700 Td 1 0 0 1 4. 5 cm",
    [
      ["Td", "4.", "700"],
      ["cm", "1", "0", "0", "1", "4.", "5"],
    ],
  ],
  ["TJ operands include the array delimiters", "[(Hel) -20 (lo)] TJ", [["TJ", "[", "(Hel)", "-20", "(lo)", "]"]]],
  [
    "an inline image is BI, ID with the dictionary, EI with the data",
    "q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q",
    [["q"], ["BI"], ["ID", "/W", "2", "/H", "1", "/BPC", "8", "/CS", "/G"], ["EI", "\x01\x02 "], ["Q"]],
  ],
  [
    "words that are not operators are operands",
    "true false null foo 1 d0",
    [["d0", "true", "false", "null", "foo", "1"]],
  ],
  [
    "b* closes like B*; quote operators close",
    "b* B* 1 2 (x) \" (y) '",
    [["b*"], ["B*"], ['"', "1", "2", "(x)"], ["'", "(y)"]],
  ],
  [
    "marked content with a property dictionary",
    "/Span <</MCID 3>> BDC EMC",
    [["BDC", "/Span", "<<", "/MCID", "3", ">>"], ["EMC"]],
  ],
  ["numbers after the last operator make no operation", "q 1 2 3", [["q"]]],
  ["an operator-like name or string is not an operator", "/Tj (Tj) Do", [["Do", "/Tj", "(Tj)"]]],
];

describe("parseContentStreamOperations", () => {
  for (const [name, source, expected] of CASES) {
    test(name, () => assert.deepEqual(summarize(parseContentStreamOperations(source)), expected));
  }

  test("offsets: start at the first operand (or the operator), end after the operator", () => {
    const source = "BT /F1 12 Tf (a\\)b) Tj ET";
    const operations = parseContentStreamOperations(source);
    assert.deepEqual(
      operations.map(({ start, end }) => source.slice(start, end)),
      ["BT", "/F1 12 Tf", "(a\\)b) Tj", "ET"],
    );
    assert.equal(operations[2].start, source.indexOf("("));
  });

  test("the operator set holds the 73 operators of the content-stream syntax", () => {
    assert.equal(CONTENT_STREAM_OPERATORS.size, 73);
    for (const operator of ["b*", "BDC", "d0", "d1", "scn", "SCN", "T*", "W*", "'", '"', "ID", "EI"]) {
      assert.ok(CONTENT_STREAM_OPERATORS.has(operator), operator);
    }
    assert.ok(!CONTENT_STREAM_OPERATORS.has("true"));
  });
});
