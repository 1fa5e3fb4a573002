// Table cells written to CSV are shown by a spreadsheet, never evaluated:
// a cell that begins like a formula gets a single quote before it; a lone
// dash and a plain negative number stay as they are.
import assert from "node:assert/strict";
import { test } from "node:test";
import { formulaSafeCell } from "../../src/conversions/table-csv";
import { minimalCsvCell } from "../../src/conversions/table-grid";

const CASES: Array<[string, string]> = [
  ['=HYPERLINK("http://x","y")', `'=HYPERLINK("http://x","y")`],
  ["@SUM(1,2)", "'@SUM(1,2)"],
  ["+1+1", "'+1+1"],
  ["-2+3", "'-2+3"],
  ["+1 555 0100", "'+1 555 0100"],
  ["\tlead", "'\tlead"],
  ["\rlead", "'\rlead"],
  ["-1+A1", "'-1+A1"],
  ["-cmd", "'-cmd"],
  ["-1,2", "'-1,2"],
  ["-1,200.50,3", "'-1,200.50,3"],
  ["--5", "'--5"],
  ["-5 ", "'-5 "],
  ["-", "-"],
  ["-5", "-5"],
  ["-0.25", "-0.25"],
  ["-1,200.50", "-1,200.50"],
  ["-12.5", "-12.5"],
  ["+3", "'+3"],
  ["-.5", "-.5"],
  ["1-2", "1-2"],
  ["12.5", "12.5"],
  ["plain = text", "plain = text"],
  ["", ""],
];

test("formula-like cells are prefixed; lone dashes, negative numbers and text are not", () => {
  for (const [cell, written] of CASES) assert.equal(formulaSafeCell(cell), written, JSON.stringify(cell));
});

test("the header band's minimal cells are prefixed before they are quoted", () => {
  assert.equal(minimalCsvCell("=1+2"), "'=1+2");
  assert.equal(minimalCsvCell("@SUM(1,2)"), `"'@SUM(1,2)"`);
  assert.equal(minimalCsvCell("-7"), "-7");
  assert.equal(minimalCsvCell('=A1&"x"'), `"'=A1&""x"""`);
});
