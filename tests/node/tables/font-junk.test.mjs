// Font junk is no table: on a paper whose figure labels are set in a font
// without any mapping to characters, the extractor keeps the real table
// cell for cell and drops the labels' candidate; the same labels in
// readable words stay a table. The fixture's fonts and words are checked
// with poppler's pdffonts and pdftotext.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { extractTablesWith } from "../../../packages/core/src/conversions/table-extract.ts";
import { isJunkCell } from "../../../packages/core/src/conversions/table-junk.ts";
import { PAPER_TABLE, READABLE_ROWS, paperDocument } from "../../fixtures/tables/paper.mjs";

const folder = mkdtempSync(join(tmpdir(), "quillspan-junk-"));
after(() => rmSync(folder, { recursive: true, force: true }));

const extract = (bytes) =>
  extractTablesWith(
    pdfjs,
    new Blob([bytes], { type: "application/pdf" }),
    { debugCell: false, combineByHeaders: true, onError: () => {} },
    { verbosity: 0, isEvalSupported: false },
  );

/** The CSV blocks as arrays of cells, without their "Table n" lines. */
const csvTables = (csv) =>
  csv
    .split("\n\n")
    .filter((block) => block.trim() !== "")
    .map((block) =>
      block
        .split("\n")
        .slice(1)
        .map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((match) => match[1].replace(/""/g, '"'))),
    );

test("a cell is junk when mostly symbols, well above the page's own share; numbers and prose never are", () => {
  const CASES = [
    // [text, share of symbols in the page's other text, junk]
    ["=<6>?J+B:F>*:</+>?7-<#0(1923#", 0.03, true],
    ["?@;:+*()[]", 0.03, true],
    ["1923#<=", 0.03, false],
    ["(3.2)", 0.03, false],
    ["$1,200.00", 0.03, false],
    ["12.5%", 0.03, false],
    ["crypto-md5", 0.03, false],
    ["a+b", 0.03, false],
    ["=>", 0.03, false],
    ["for (var i = 0; i < n; ++i) {", 0.03, false],
    // On a page of dense code the same symbols are its readable text.
    ["a[i] = (b + c) * d;", 0.45, false],
    ["a[i] = (b + c) * d;", 0.03, true],
  ];
  assert.deepEqual(
    CASES.map(([text, share]) => isJunkCell(text, share)),
    CASES.map(([, , junk]) => junk),
  );
});

test("the paper: the labels in an unmapped font are dropped, the real table stays cell for cell", async () => {
  const { bytes } = await paperDocument();
  const path = join(folder, "paper.pdf");
  writeFileSync(path, bytes);
  assert.match(execFileSync("pdffonts", [path], { encoding: "utf8" }), /Type 3/);
  const words = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).split(/\s+/);
  for (const cell of PAPER_TABLE.flat()) assert.ok(words.includes(cell), cell);

  const result = await extract(bytes);
  assert.equal(result.tablesFound, 1);
  assert.deepEqual(csvTables(result.csvData), [PAPER_TABLE]);
  assert.equal(result.rawData.tables[0].pageNum, 2);
});

test("the same labels in readable words are a table of their own beside the real one", async () => {
  const { bytes } = await paperDocument({ readableLabels: true });
  const result = await extract(bytes);
  assert.equal(result.tablesFound, 2);
  assert.deepEqual(csvTables(result.csvData), [READABLE_ROWS, PAPER_TABLE]);
});
