// Ruled tables found by their drawn cell borders, merged cells spanning
// their columns: LibreOffice Writer's and Chromium's PDFs of one 6 x 5
// table with merged cells (their generators beside them), judged cell by
// cell against the CSV the generator wrote; and the grid reading on drawn
// rules alone.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { extractTablesWith } from "../../../packages/core/src/conversions/table-extract.ts";
import { findRuledTables } from "../../../packages/core/src/conversions/table-ruled.ts";
import { RULED_TABLE_CELLS } from "../../fixtures/conversions/libreoffice/make-libreoffice-fixtures.mjs";

const fixtures = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures");
const OPEN = { verbosity: 0, isEvalSupported: false };

/** RFC 4180 reading: quoted cells with doubled quotes, commas and line feeds inside. */
function parseCsv(text) {
  const rows = [];
  let row = [];
  let cell = "";
  let quoted = false;
  for (let k = 0; k < text.length; k++) {
    const ch = text[k];
    if (quoted) {
      if (ch === '"' && text[k + 1] === '"') ((cell += '"'), k++);
      else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ",") (row.push(cell), (cell = ""));
    else if (ch === "\n") (row.push(cell), rows.push(row), (row = []), (cell = ""));
    else cell += ch;
  }
  if (cell !== "" || row.length > 0) (row.push(cell), rows.push(row));
  return rows;
}

/** The CSV text's tables, each without its "Table n" line. */
const tablesOf = (csv) =>
  csv
    .split("\n\n")
    .filter((block) => block.trim() !== "")
    .map((block) => parseCsv(block.slice(block.indexOf("\n") + 1)));

describe("a ruled table with merged cells, from real producers", () => {
  const expected = parseCsv(readFileSync(join(fixtures, "conversions/libreoffice/ruled-table.csv"), "utf8"));
  test("the committed CSV is the table cell by cell", () => assert.deepEqual(expected, RULED_TABLE_CELLS));
  for (const [producer, path] of [
    ["LibreOffice Writer", "conversions/libreoffice/ruled-table.pdf"],
    ["Chromium", "tables/chromium-ruled-table.pdf"],
  ]) {
    test(`${producer}: one table, every cell where the CSV has it`, async () => {
      const file = join(fixtures, path);
      // poppler and mupdf both read every cell's text in the fixture.
      const poppler = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });
      const mupdf = execFileSync("mutool", ["draw", "-F", "txt", "-o", "-", file], { encoding: "utf8" });
      for (const text of RULED_TABLE_CELLS.flat().filter(Boolean)) {
        assert.ok(poppler.includes(text), `poppler reads ${text}`);
        assert.ok(mupdf.includes(text), `mupdf reads ${text}`);
      }
      const bytes = new Uint8Array(readFileSync(file));
      const result = await extractTablesWith(
        pdfjs,
        new Blob([bytes], { type: "application/pdf" }),
        { debugCell: false, combineByHeaders: true, onError: () => {} },
        OPEN,
      );
      assert.equal(result.tablesFound, 1);
      const [table, ...others] = tablesOf(result.csvData);
      assert.deepEqual(others, []);
      assert.equal(table.length, expected.length);
      table.forEach((row, r) => assert.deepEqual(row, expected[r], `row ${r + 1}`));
    });
  }
});

// Rules as collectEdges gives them: thin boxes in page space.
const h = (x0, x1, y) => ({ x: x0, y: y - 0.25, width: x1 - x0, height: 0.5 });
const v = (x, y0, y1) => ({ x: x - 0.25, y: y0, width: 0.5, height: y1 - y0 });
const word = (str, x, y) => ({ str, transform: [10, 0, 0, 10, x, y], width: 6 * str.length, height: 10 });

describe("the grid of drawn rules", () => {
  test("a cell without the rule below it spans two rows; its text stays in the top cell", () => {
    const edges = [h(0, 200, 100), h(0, 200, 80), h(100, 200, 60), h(0, 200, 40)];
    edges.push(v(0, 40, 100), v(100, 40, 100), v(200, 40, 100));
    const items = [
      word("Name", 5, 85),
      word("Value", 105, 85),
      word("Tall", 5, 55),
      word("1", 105, 65),
      word("2", 105, 45),
    ];
    const [table, ...rest] = findRuledTables(edges, items);
    assert.deepEqual(rest, []);
    assert.deepEqual(table.cells, [
      ["Name", "Value"],
      ["Tall", "1"],
      ["", "2"],
    ]);
    assert.equal(table.items.size, 5);
  });

  test("a frame around a paragraph, or rules that never meet, are no table", () => {
    const frame = [h(0, 300, 100), h(0, 300, 20), v(0, 20, 100), v(300, 20, 100)];
    assert.deepEqual(findRuledTables(frame, [word("Boxed text", 10, 60)]), []);
    const apart = [h(0, 100, 100), h(0, 100, 80), h(0, 100, 60), v(200, 0, 50), v(260, 0, 50), v(320, 0, 50)];
    assert.deepEqual(findRuledTables(apart, [word("a", 10, 85), word("b", 210, 20)]), []);
  });

  test("a page drawn with thousands of edges, or a grid of more cells than a table has, is not read", () => {
    const edges = Array.from({ length: 5000 }, (_, k) => h(0, 10, k));
    assert.deepEqual(findRuledTables(edges, []), []);
    // 150 rules each way: 22,201 cells, a drawing's grid.
    const mesh = Array.from({ length: 150 }, (_, k) => [h(0, 1490, 10 * k), v(10 * k, 0, 1490)]).flat();
    assert.deepEqual(findRuledTables(mesh, [word("x", 15, 15)]), []);
    // The same rules 60 each way (3,481 cells) are read.
    const grid = Array.from({ length: 60 }, (_, k) => [h(0, 590, 10 * k), v(10 * k, 0, 590)]).flat();
    const [table] = findRuledTables(grid, [word("x", 12, 12)]);
    assert.equal(table.cells.length, 59);
    assert.equal(table.cells[57][1], "x");
  });
});
