// Row merging, fusion and table detection on row maps built from text
// items placed here: the edge cases of the alignment rules, without pdf.js.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { combineTables, formatTableAsCSVString } from "../../src/conversions/table-csv";
import { detectTables } from "../../src/conversions/table-detect";
import { defaultOptions, type TableExtractOptions } from "../../src/conversions/table-options";
import type { HorizontalRule } from "../../src/conversions/table-rules";
import { buildRowMap, mergeOverlappingRows } from "../../src/conversions/table-rows";

// A text item of `str` at baseline (x, y), 6 points wide per character.
const item = (str: string, x: number, y: number, height = 10) => ({
  str,
  transform: [10, 0, 0, 10, x, y],
  width: str.length * 6,
  height,
});

const rule = (y: number, page = 1): HorizontalRule => ({ page, start: [50, y], end: [500, y], width: 1 });

const COLUMNS = [60, 200, 340];
const row = (cells: string[], y: number) => cells.map((text, c) => item(text, COLUMNS[c], y));

async function csvOf(
  items: ReturnType<typeof item>[],
  rules: HorizontalRule[],
  options: Partial<TableExtractOptions> = {},
) {
  const settings = { ...defaultOptions, debugCell: false, ...options };
  const rowMap = buildRowMap(items);
  if (settings.enableRowMerging) mergeOverlappingRows(rowMap, settings.cellFusionWidthThreshold);
  const tables = (await detectTables({ rowMap, rules, pageNum: 1, options: settings })).map((table) => ({
    pageNum: 1,
    table,
  }));
  const maps = { 1: rowMap };
  return combineTables(tables, maps, settings)
    .map((table, index) => formatTableAsCSVString(table, index + 1, maps, settings))
    .join("");
}

const block = (...lines: string[]) => `${lines.join("\n")}\n\n`;
const quotedLine = (...cells: string[]) => cells.map((cell) => `"${cell}"`).join(",");

describe("table detection", () => {
  const header = row(["Name", "Qty", "Cost"], 700);
  const under = rule(695);

  test("a last row far below the others is dropped from the table", async () => {
    const items = [
      ...header,
      ...row(["Ann", "1", "2"], 686),
      ...row(["Bob", "3", "4"], 672),
      ...row(["Cid", "5", "6"], 642),
    ];
    assert.equal(
      await csvOf(items, [under]),
      block("Table 1", quotedLine("Name", "Qty", "Cost"), quotedLine("Ann", "1", "2"), quotedLine("Bob", "3", "4")),
    );
  });

  test("one stray row stays in the table; two in a row end it", async () => {
    const stray = (y: number) => [item("note", 120, y)];
    const start = [...header, ...row(["Ann", "1", "2"], 686), ...row(["Bob", "3", "4"], 672)];
    const one = [...start, ...stray(658), ...row(["Cid", "5", "6"], 644)];
    assert.equal(
      await csvOf(one, [under]),
      block(
        "Table 1",
        quotedLine("Name", "Qty", "Cost"),
        quotedLine("Ann", "1", "2"),
        quotedLine("Bob", "3", "4"),
        quotedLine("", "", ""),
        quotedLine("Cid", "5", "6"),
      ),
    );
    // The first stray row was added before the second ended the table.
    const two = [...start, ...stray(658), ...stray(644), ...row(["Cid", "5", "6"], 630)];
    assert.equal(
      await csvOf(two, [under]),
      block(
        "Table 1",
        quotedLine("Name", "Qty", "Cost"),
        quotedLine("Ann", "1", "2"),
        quotedLine("Bob", "3", "4"),
        quotedLine("", "", ""),
      ),
    );
  });

  test("a header line above the header is folded in, but not text farther than twice the first gap", async () => {
    // Two points off the header's left edges: within the option tolerance,
    // outside the pair tolerance, so the upper line does not start a table.
    const upper = [item("Unit", 202, 714), item("Total", 342, 714)];
    const base = [...header, ...row(["Ann", "1", "2"], 686), ...row(["Bob", "3", "4"], 672)];
    assert.equal(
      (await csvOf([...upper, ...base], [under])).split("\n")[1],
      quotedLine("Name", "Unit Qty", "Total Cost"),
    );
    const far = upper.map((entry) => ({ ...entry, transform: [10, 0, 0, 10, entry.transform[4], 730] }));
    assert.equal((await csvOf([...far, ...base], [under])).split("\n")[1], quotedLine("Name", "Qty", "Cost"));
  });

  test("pieces of a merged row 3 points apart are fused with a space, 4 points apart stay apart", async () => {
    // "Ann" ends at x 78; the lower-case piece sits half a line lower, so the rows merge.
    const fusedAt = (gap: number) => [
      ...header,
      item("Ann", 60, 686),
      item("Lee", 78 + gap, 682),
      ...row(["", "1", "2"], 686),
      ...row(["Bob", "3", "4"], 672),
    ];
    assert.equal((await csvOf(fusedAt(3), [under])).split("\n")[2], quotedLine("Ann Lee", "1", "2"));
    // Apart, "Lee" fits no header column and no other row's piece, so it has no cell.
    assert.equal((await csvOf(fusedAt(4), [under])).split("\n")[2], quotedLine("Ann", "1", "2"));
  });

  test("pieces under no header that line up in two rows make a floating column; a lone one has no cell", async () => {
    const items = [
      ...header,
      ...row(["Ann", "1", "2"], 686),
      item("late", 460, 686),
      ...row(["Bob", "3", "4"], 672),
      item("paid", 461, 672),
      ...row(["Cid", "5", "6"], 658),
      item("odd", 520, 658),
    ];
    assert.equal(
      await csvOf(items, [under]),
      block(
        "Table 1",
        quotedLine("Name", "Qty", "Cost", ""),
        quotedLine("Ann", "1", "2", "late"),
        quotedLine("Bob", "3", "4", "paid"),
        quotedLine("Cid", "5", "6", ""),
      ),
    );
  });

  test("rows of more than 1000 pieces are never compared, so they start no table", async () => {
    const wide = (count: number, y: number) => Array.from({ length: count }, (_, i) => item("x", i * 7, y));
    assert.equal(await csvOf([...wide(1001, 700), ...wide(1001, 686), ...wide(1001, 672)], [under]), "");
    assert.match(await csvOf([...wide(1000, 700), ...wide(1000, 686), ...wide(1000, 672)], [under]), /^Table 1\n/);
  });

  test("a data cell with a double quote is written doubled inside quotes, a negative amount verbatim, a formula behind a single quote", async () => {
    const items = [...header, ...row(['6" bolt', "-3", "=1+1"], 686), ...row(["nut", "2", "1"], 672)];
    assert.equal((await csvOf(items, [under])).split("\n")[2], `"6"" bolt","-3","'=1+1"`);
  });
});
