// The split dialog in Chromium: the preview, the range problems it alerts,
// and the archive it saves, checked with unzip, pdfinfo and pdftotext: the
// parts hold the edited document (a text box in, a deleted page out),
// with the Lock password on every part.
import { copyFileSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { attempt, exportFixture, openDocument, qpdfFieldValues, run } from "./export-helpers.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import { deleteWithButton, sheetsPath } from "./pages-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-split-tests-"));

// The sheets document under the name `name`, so the parts are named after it.
async function namedSheets(count, name) {
  const path = join(scratch, name);
  copyFileSync(await sheetsPath(count), path);
  return path;
}

async function openSplit(page) {
  await page.click("#page-dropdown-btn");
  await page.click("#split-mode");
  await expect(page.locator("#split-modal")).toBeVisible();
}

async function splitAndSave(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#execute-split")]);
  const path = join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  await expect(page.locator("#split-modal")).toBeHidden();
  await expect(page.locator("#execute-split")).toHaveText("Split PDF");
  return { path, name: download.suggestedFilename() };
}

function unzipAll(zipPath) {
  const folder = mkdtempSync(join(scratch, "unzipped-"));
  run("unzip", ["-q", zipPath, "-d", folder]);
  return run("unzip", ["-Z1", zipPath])
    .trim()
    .split("\n")
    .map((entry) => ({ entry, path: join(folder, entry) }));
}

const pdfinfoPageCount = (path, password) =>
  Number(/Pages:\s+(\d+)/.exec(run("pdfinfo", [...(password ? ["-upw", password] : []), path]))[1]);
const textOf = (path, password) => run("pdftotext", [...(password ? ["-upw", password] : []), "-layout", path, "-"]);

test("the preview follows the choice and the fields", async ({ page }) => {
  await openDocument(page, await namedSheets(10, "a.pdf"), 10);
  await openSplit(page);
  await expect(page.locator('.split-option[data-option="single"]')).toHaveClass(/selected/);
  await expect(page.locator("#split-file-count")).toHaveText("10 files");
  await page.click('.split-option[data-option="interval"]');
  await expect(page.locator("#split-interval-range")).toHaveClass(/show/);
  await expect(page.locator("#split-custom-range")).not.toHaveClass(/show/);
  await expect(page.locator("#split-file-count")).toHaveText("5 files");
  await page.fill("#split-interval-pages", "3");
  await expect(page.locator("#split-preview-grid .split-preview-item")).toHaveText([
    "a_p1-3.pdf",
    "a_p4-6.pdf",
    "a_p7-9.pdf",
    "a_p10.pdf",
  ]);
  await page.fill("#split-interval-pages", "0");
  await expect(page.locator("#split-file-count")).toHaveText("5 files");
  await page.click('.split-option[data-option="range"]');
  await expect(page.locator("#split-custom-range")).toHaveClass(/show/);
  await page.fill("#split-page-ranges", "2-2, 9-10, 12");
  await expect(page.locator("#split-preview-grid .split-preview-item")).toHaveText(["a_p2.pdf", "a_p9-10.pdf"]);
  await page.click("#cancel-split");
  await expect(page.locator("#split-modal")).toBeHidden();
});

test("a bad range is alerted, focuses the field, and nothing is saved", async ({ page }) => {
  await openDocument(page, await namedSheets(4, "four.pdf"), 4);
  const alerts = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await openSplit(page);
  await page.click('.split-option[data-option="range"]');
  for (const [text, message] of [
    ["1-3, 5", "Invalid page range: 5. This document has 4 pages; use ranges like 1-3, 5."],
    ["", "Enter the pages to split, e.g. 1-3, 5 (this document has 4 pages)."],
  ]) {
    await page.fill("#split-page-ranges", text);
    await page.click("#execute-split");
    await expect.poll(() => alerts.at(-1)).toBe(message);
    await expect(page.locator("#split-page-ranges")).toBeFocused();
  }
  await expect(page.locator("#split-modal")).toBeVisible();
  expect(downloads).toBe(0);
});

test("interval 3 after deleting a page and adding a text box: four parts of the edited document", async ({ page }) => {
  await openDocument(page, await namedSheets(11, "a.pdf"), 11);
  await deleteWithButton(page, 11);
  await expect(page.locator("#pdf-container .page")).toHaveCount(10);
  await page.evaluate(() => document.querySelector('.page[data-page-num="5"]').scrollIntoView());
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.waitForSelector(".annotation-text.editing");
  await page.keyboard.type("SPLIT-TEXT-BOX");
  await page.mouse.click(5, 790);
  await openSplit(page);
  await page.click('.split-option[data-option="interval"]');
  await page.fill("#split-interval-pages", "3");
  const { path, name } = await splitAndSave(page);
  expect(name).toBe("a_split.zip");
  const parts = unzipAll(path);
  expect(parts.map((part) => part.entry)).toEqual(["a_p1-3.pdf", "a_p4-6.pdf", "a_p7-9.pdf", "a_p10.pdf"]);
  expect(parts.map((part) => pdfinfoPageCount(part.path))).toEqual([3, 3, 3, 1]);
  const texts = parts.map((part) => textOf(part.path));
  expect(texts[1]).toContain("SPLIT-TEXT-BOX");
  expect(texts.filter((text) => text.includes("SPLIT-TEXT-BOX"))).toHaveLength(1);
  expect(texts[3]).toContain("Sheet page 10 of 11");
  expect(texts.join("\n")).not.toContain("Sheet page 11 of 11");
});

test("with Lock on, every part needs the password", async ({ page }) => {
  await openDocument(page, await namedSheets(3, "locked.pdf"), 3);
  await page.click("#lock-mode");
  await page.fill("#pdf-password", "part pass");
  await page.click("#apply-password");
  await openSplit(page);
  const { path, name } = await splitAndSave(page);
  expect(name).toBe("locked_split.zip");
  const parts = unzipAll(path);
  expect(parts.map((part) => part.entry)).toEqual(["locked_p1.pdf", "locked_p2.pdf", "locked_p3.pdf"]);
  for (const [index, part] of parts.entries()) {
    expect(attempt("pdfinfo", [part.path]).status).not.toBe(0);
    expect(pdfinfoPageCount(part.path, "part pass")).toBe(1);
    expect(textOf(part.path, "part pass")).toContain(`Sheet page ${index + 1} of 3`);
  }
});

test("executeSplit with a page pattern keeps both parts of the same first page", async ({ page }) => {
  await openDocument(page, await namedSheets(5, "five.pdf"), 5);
  const [download, produced] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate(() => window.executeSplit("range", "1-3, 1-5", 2, "part-{{page}}")),
  ]);
  expect(produced).toBe(2);
  const path = join(scratch, "pattern.zip");
  await download.saveAs(path);
  const parts = unzipAll(path);
  expect(parts.map((part) => part.entry)).toEqual(["part-1.pdf", "part-1 (2).pdf"]);
  expect(parts.map((part) => pdfinfoPageCount(part.path))).toEqual([3, 5]);
});

test("a one-page document split into single pages saves one PDF", async ({ page }) => {
  await openDocument(page, await namedSheets(1, "one.pdf"), 1);
  await openSplit(page);
  await expect(page.locator("#split-file-count")).toHaveText("1 files");
  const { path, name } = await splitAndSave(page);
  expect(name).toBe("one_p1.pdf");
  expect(readFileSync(path).subarray(0, 5).toString("latin1")).toBe("%PDF-");
  expect(textOf(path)).toContain("Sheet page 1 of 1");
});

test("each part keeps the form fields of its pages, with their values", async ({ page }) => {
  // Page 2 of the fixture holds the text field "second.note".
  const source = join(scratch, "form.pdf");
  copyFileSync(exportFixture("markers-3-pages.pdf"), source);
  await openDocument(page, source, 3);
  await openSplit(page);
  const { path } = await splitAndSave(page);
  const parts = unzipAll(path);
  expect(parts.map((part) => part.entry)).toEqual(["form_p1.pdf", "form_p2.pdf", "form_p3.pdf"]);
  expect(parts.map((part) => qpdfFieldValues(part.path))).toEqual([
    {},
    { "second.note": "EXPORT-FIELD-MARKER-TWO" },
    {},
  ]);
  expect(run("qpdf", ["--check", parts[1].path])).toMatch(/No syntax or stream encoding errors/);
});
