// A table's cells reach the CSV and its preview as the document shows them:
// a lone dash and a negative number stay as they are, while cells that a
// spreadsheet would run as a formula get a single quote before them.
import { readFileSync } from "node:fs";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { hline, pageContent, pdfWithPages } from "../fixtures/tables/ruled-tables.mjs";

const COLUMNS = [72, 192, 312, 432];
const ROWS = [
  ["Run", "Delta", "Check", "Total"],
  ["-", "-5", "=1+1", "@SUM(A1)"],
  ["B", "-1,200.50", "-cmd", "+7"],
];

function tableDocument() {
  const words = ROWS.flatMap((cells, r) => cells.map((text, c) => ({ text, x: COLUMNS[c], y: 700 - r * 20 })));
  return pdfWithPages([pageContent(words, [hline(60, 540, 714), hline(60, 540, 694), hline(60, 540, 654)])]);
}

test("a row of '-', '-5', '=1+1' and '@SUM(A1)': only the formulas are quoted, in the CSV and its preview", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, writeScratch(tableDocument(), "results.pdf"), 1);
  await page.click("#page-dropdown-btn");
  await page.click("#table-extract-mode");
  await expect(page.locator("#table-extract-loading")).toBeHidden();
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found");
  const rows = await page
    .locator("#table-extract-tables-container tr")
    .evaluateAll((trs) => trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
  expect(rows).toEqual([ROWS[0], ["-", "-5", "'=1+1", "'@SUM(A1)"], ["B", "-1,200.50", "'-cmd", "'+7"]]);
  const [saved] = await Promise.all([page.waitForEvent("download"), page.locator("#download-csv-data").click()]);
  const lines = readFileSync(await saved.path(), "utf8").split("\n");
  expect(lines.slice(1, 4)).toEqual([
    '"Run","Delta","Check","Total"',
    `"-","-5","'=1+1","'@SUM(A1)"`,
    `"B","-1,200.50","'-cmd","'+7"`,
  ]);
  expect(pageProblems).toEqual([]);
});
