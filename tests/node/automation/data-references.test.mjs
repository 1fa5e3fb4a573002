// What a variable placeholder shows for a previewed CSV row: the row's own
// non-empty value, else the column's reference; rows parsed from CSV text
// have no prototype, so prototype names stay references.
import { test } from "node:test";
import assert from "node:assert/strict";
import { placeholderText, referenceOf } from "../../../public/js/automation/data/references.js";
import { parseCSV } from "../../../public/js/automation/csv.js";

test("a placeholder shows the row's non-empty value, else its reference", () => {
  const {
    rows: [row],
  } = parseCSV("name,empty,blank,$&,constructor\nAnn,,  ,x$&y,ctor\n", ",");
  const cases = [
    ["name", row, { text: "Ann", preview: true }],
    ["empty", row, { text: "{{empty}}", preview: false }],
    // Fields are trimmed when parsed: only blanks is empty.
    ["blank", row, { text: "{{blank}}", preview: false }],
    ["$&", row, { text: "x$&y", preview: true }],
    ["constructor", row, { text: "ctor", preview: true }],
    ["toString", row, { text: "{{toString}}", preview: false }],
    ["__proto__", row, { text: "{{__proto__}}", preview: false }],
    ["Name", row, { text: "{{Name}}", preview: false }],
    ["name", null, { text: "{{name}}", preview: false }],
  ];
  for (const [column, values, expected] of cases) assert.deepEqual(placeholderText(column, values), expected, column);
  assert.equal(Object.getPrototypeOf(row), null);
  assert.equal(referenceOf("a b"), "{{a b}}");
});
