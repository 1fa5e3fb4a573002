// The Extract Tables preview's reading of CSV text: blocks, quoted cells
// with doubled quotes and line feeds, header rows, the row cap.
import { test } from "node:test";
import assert from "node:assert/strict";
import { counted, headerRowCount, parseCsvRows, previewTables } from "../../../public/js/tables/preview-model.js";

test("quoted cells keep commas, doubled quotes and line feeds; every cell is trimmed", () => {
  assert.deepEqual(parseCsvRows('"a, b"," say ""hi"" ",x\nGroup ,,"two\nlines"'), [
    ["a, b", 'say "hi"', "x"],
    ["Group", "", "two\nlines"],
  ]);
  // A last empty cell is not added; a last row with cells is.
  assert.deepEqual(parseCsvRows("a,b,\nc"), [["a", "b", ""], ["c"]]);
});

test("header rows run while first cells are words, blank or the row mostly blank", () => {
  const cases = [
    [
      [
        ["Name", "Qty"],
        ["Ann", "1"],
        ["Bob", "2"],
      ],
      3,
    ],
    [
      [
        ["Item", "Amount"],
        ["10", "2.50"],
        ["Bolt", "1"],
      ],
      1,
    ],
    [
      [
        ["Item", "Amount"],
        ["-5", "2.50"],
      ],
      1,
    ],
    [
      [
        ["Item", "Amount"],
        ["", "Total"],
        [".5", "x"],
      ],
      2,
    ],
    [
      [
        ["Item", "A", "B"],
        ["1", "", ""],
        ["2", "3", "4"],
      ],
      2,
    ],
  ];
  for (const [rows, expected] of cases) assert.equal(headerRowCount(rows), expected, JSON.stringify(rows));
});

test("blocks become tables of at most ten data rows with the count of the rest", () => {
  const data = (n) => Array.from({ length: n }, (_, i) => `"${i + 1}","x"`);
  const csv = [["Table 1", '"No","Val"', ...data(25)], ["Table 2", '"No","Val"', ...data(11)], ["lonely"]]
    .map((lines) => `${lines.join("\n")}\n\n`)
    .join("");
  const tables = previewTables(csv);
  assert.deepEqual(
    tables.map(({ title, headerRows, dataRows, hiddenRows }) => [
      title,
      headerRows.length,
      dataRows.length,
      hiddenRows,
    ]),
    [
      ["Table 1", 1, 10, 15],
      ["Table 2", 1, 10, 1],
    ],
  );
  assert.deepEqual(tables[0].dataRows[9], ["10", "x"]);
  assert.deepEqual(
    [counted(1, "more row"), counted(15, "more row"), counted(0, "table")],
    ["1 more row", "15 more rows", "0 tables"],
  );
});
