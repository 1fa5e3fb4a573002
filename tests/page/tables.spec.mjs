// The Extract Tables dialog in Chromium: a ruled table found, previewed and
// saved as the same CSV bytes the Node check expects; a document without
// tables; cell text that looks like markup shown as text; a pending
// redaction box keeping its cell out of the CSV; a failed export of pending
// redactions shown with its own message; a paper whose font junk is no table;
// a typeset two-column paper whose prose lines up beside its tables.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { failTheRebuild, REBUILD_FAILURE } from "./failing-export.mjs";
import { chooseFiles, fixture, waitForPages } from "./open-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import { writeScratch } from "../node/export/support.mjs";
import {
  HEADER,
  RULED_BOTTOM,
  RULED_CSV,
  RULED_TOP,
  RULED_UNDER_HEADER,
  pageContent,
  pdfWithPages,
  ruledTableContent,
  tableWords,
} from "../fixtures/tables/ruled-tables.mjs";
import { PAPER_TABLE, paperDocument } from "../fixtures/tables/paper.mjs";
import { TABLES } from "../fixtures/conversions/latex/expected.mjs";

const LATEX = join(dirname(fileURLToPath(import.meta.url)), "../fixtures/conversions/latex");

async function extractTables(page) {
  await page.click("#page-dropdown-btn");
  await page.click("#table-extract-mode");
  await expect(page.locator("#table-extract-modal")).toBeVisible();
  await expect(page.locator("#table-extract-results")).toBeVisible();
}

const preview = (page) => page.locator("#table-extract-tables-container");

test("a ruled table: 1 table found, its preview, and Download CSV saving the CSV text", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, writeScratch(pdfWithPages([ruledTableContent()]), "ruled-table.pdf"), 1);
  await extractTables(page);
  await expect(page.locator("#table-extract-loading")).toBeHidden();
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found");
  await expect(preview(page).locator("h4")).toHaveText(["Table 1"]);
  // Every first cell is a word, so every row previews as a header row.
  const rows = await preview(page)
    .locator("tr")
    .evaluateAll((trs) => trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
  expect(rows).toEqual([HEADER, ["Bolt", "10", "0.25"], ['Widget "Pro"', "2", "1,250.00"], ["Nut", "-5", "0.10"]]);

  const download = page.locator("#download-csv-data");
  await expect(download).toBeEnabled();
  const [saved] = await Promise.all([page.waitForEvent("download"), download.click()]);
  expect(saved.suggestedFilename()).toBe("extracted_tables.csv");
  expect(readFileSync(await saved.path())).toEqual(Buffer.from(RULED_CSV, "utf8"));

  await page.click("#close-table-results");
  await expect(page.locator("#table-extract-modal")).toBeHidden();
  // The extraction's document is destroyed, the page's shared rendering worker is not: a second run reads again.
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found");
  await page.locator("#table-extract-modal").click({ position: { x: 5, y: 5 } });
  await expect(page.locator("#table-extract-modal")).toBeHidden();
  expect(
    await page.evaluate(async () =>
      (await window.currentPdf.getPage(1)).getTextContent().then((c) => c.items.length > 0),
    ),
  ).toBe(true);
  // Automation's entry gives the same text, over the published defaults.
  const published = await page.evaluate(async () => {
    const blob = new Blob([await window.currentPdf.getData()], { type: "application/pdf" });
    const result = await window.extractPDFTables(blob, { debugCell: false });
    return {
      csv: result.csvData,
      found: result.tablesFound,
      margin: window.tableExtractDefaultOptions.leftRightMarginError,
    };
  });
  expect(published).toEqual({ csv: RULED_CSV, found: 1, margin: 2.5 });
  expect(pageProblems).toEqual([]);
});

test("a document without tables: 0 tables found, the empty texts, Download CSV disabled", async ({ page }) => {
  await openDocument(page, writeScratch(pdfWithPages([ruledTableContent({ innerRules: false })]), "unruled.pdf"), 1);
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("0 tables found");
  await expect(preview(page).locator("h4")).toHaveText("No Tables Found");
  await expect(preview(page).locator("p")).toHaveText("No tabular data was detected in this PDF document.");
  await expect(page.locator("#download-csv-data")).toBeDisabled();
  await page.click("#close-table-extract");
  await expect(page.locator("#table-extract-modal")).toBeHidden();
});

test("cell text that looks like markup is shown literally, and 25 data rows preview 10", async ({ page }) => {
  const markup = "<b>bold</b>";
  const image = "<img src=x onerror=alert(1)>";
  const rows = [
    HEADER,
    [markup, "1", "2"],
    [image, "3", "4"],
    ...Array.from({ length: 23 }, (_, index) => [String(index + 10), "5", "6"]),
  ];
  const words = tableWords(rows, 740, 14);
  const rules = [
    RULED_TOP.replace(/714/g, "754"),
    RULED_UNDER_HEADER.replace(/694/g, "734"),
    RULED_BOTTOM.replace(/634/g, "380"),
  ];
  await openDocument(page, writeScratch(pdfWithPages([pageContent(words, rules)]), "markup-cells.pdf"), 1);
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found");
  const container = preview(page);
  await expect(container.locator("b, img")).toHaveCount(0);
  // The two word rows read as header rows; the numbered rows are data.
  await expect(container.locator("th").nth(3)).toHaveText(markup);
  await expect(container.locator("th").nth(6)).toHaveText(image);
  await expect(container.locator("tbody tr")).toHaveCount(10);
  await expect(container.locator("p")).toHaveText("... and 13 more rows");
});

test("with a redaction box pending, the covered cell is not extracted", async ({ page }) => {
  await openDocument(page, writeScratch(pdfWithPages([ruledTableContent()]), "boxed-table.pdf"), 1);
  // A box over the first cell of the third row (baseline 660, x 72 to about 132), in base px from the top.
  await page.evaluate(
    ({ pageHeight }) => {
      const canvas = document.querySelector('.page[data-page-num="1"] canvas');
      const scale = Number(canvas.dataset.baseWidth) / 612;
      const top = (pageHeight - 670) * scale;
      window.blackBoxes.set(1, [{ id: "box-1", x: 66 * scale, y: top, width: 80 * scale, height: 14 * scale }]);
    },
    { pageHeight: 792 },
  );
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found");
  const [saved] = await Promise.all([page.waitForEvent("download"), page.click("#download-csv-data")]);
  const csv = readFileSync(await saved.path(), "utf8");
  expect(csv).not.toContain("Widget");
  expect(csv.split("\n")).toEqual([
    "Table 1",
    '"Item","Qty","Price"',
    '"Bolt","10","0.25"',
    '"","2","1,250.00"',
    '"Nut","-5","0.10"',
    "",
    "",
  ]);
});

test("with a redaction pending, a failed export shows the redaction message with the export's own", async ({
  page,
}) => {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await chooseFiles(page, [fixture("password.pdf")]);
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  await failTheRebuild(page);
  await page.evaluate(() => window.blackBoxes.set(1, [{ id: "box-1", x: 50, y: 50, width: 100, height: 20 }]));
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("Extraction failed");
  await expect(preview(page).locator("h4")).toHaveText("Extraction Failed");
  await expect(preview(page).locator("p")).toHaveText(
    `Unable to extract tables from this PDF. Could not apply your redactions. ${REBUILD_FAILURE}`,
  );
  await expect(page.locator("#download-csv-data")).toBeDisabled();
});

test("a paper whose figure labels are font junk: 1 table found, the real one, cell for cell", async ({ page }) => {
  await openDocument(page, writeScratch((await paperDocument()).bytes, "paper.pdf"), 2);
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("1 table found", { timeout: 30_000 });
  await expect(preview(page).locator("h4")).toHaveText(["Table 1"]);
  const rows = await preview(page)
    .locator("tr")
    .evaluateAll((trs) => trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
  expect(rows).toEqual(PAPER_TABLE);
  const [saved] = await Promise.all([page.waitForEvent("download"), page.locator("#download-csv-data").click()]);
  const csv = readFileSync(await saved.path(), "utf8");
  expect(csv).toBe(`Table 1\n${PAPER_TABLE.map((cells) => cells.map((cell) => `"${cell}"`).join(",")).join("\n")}\n\n`);
});

test("a typeset two-column paper: its two real tables, cell for cell, and no prose beside them", async ({ page }) => {
  await openDocument(page, join(LATEX, "article.pdf"), 2);
  await extractTables(page);
  await expect(page.locator("#tables-found-count")).toHaveText("2 tables found", { timeout: 30_000 });
  await expect(preview(page).locator("h4")).toHaveText(["Table 1", "Table 2"]);
  const tables = await preview(page)
    .locator("table")
    .evaluateAll((list) =>
      list.map((table) =>
        [...table.querySelectorAll("tr")].map((tr) => [...tr.children].map((cell) => cell.textContent)),
      ),
    );
  expect(tables).toEqual(TABLES.article);
});
