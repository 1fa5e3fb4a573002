// The real export in the page, from the Download button to the file the
// browser saves, checked with qpdf, poppler and mutool: an untouched file
// saved as it was, page order, rotations and deletions, inherited page
// attributes, imported form values, password protection.
import { readFileSync } from "node:fs";
import { test, expect } from "./support/fixtures.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import {
  arrangePages,
  attempt,
  containsText,
  decompressedBytes,
  downloadExport,
  expectDownloadIdle,
  exportFixture,
  openDocument,
  pageTexts,
  pdfinfoPages,
  qpdfCheck,
  qpdfFieldValues,
  run,
} from "./export-helpers.mjs";
import { FORM, INHERITED_TEXT, MARKERS, SECOND_PAGE_FIELD } from "../fixtures/export/make-export-fixtures.mjs";

// Opening and exporting parse in workers; leave room on a busy machine.
test.describe.configure({ timeout: 90_000 });

const MARKERS_FILE = exportFixture("markers-3-pages.pdf");
const SOURCE_PAGES = pdfinfoPages(MARKERS_FILE);

// Counts pdf-lib's document loads from now on in `window.__pdfLibLoads`.
const COUNT_PDF_LIB_LOADS = () => {
  const documents = window.PDFLib.PDFDocument;
  const load = documents.load;
  window.__pdfLibLoads = 0;
  documents.load = function (...args) {
    window.__pdfLibLoads += 1;
    return load.apply(this, args);
  };
};

test("an untouched document is saved byte for byte under its own name, without a rebuild", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, MARKERS_FILE, 3);
  await arrangePages(page, [1, 2, 3]);
  await page.evaluate(COUNT_PDF_LIB_LOADS);
  const { path, suggested } = await downloadExport(page);
  expect(suggested).toBe("markers-3-pages.pdf");
  expect(attempt("cmp", [MARKERS_FILE, path]).status).toBe(0);
  // The opened file is the output: no copy of it was read to be rebuilt.
  expect(await page.evaluate(() => window.__pdfLibLoads)).toBe(0);
  await expectDownloadIdle(page);
  expect(await page.locator(".toast").count()).toBe(0);

  // Once a page is turned the document is rebuilt.
  await arrangePages(page, [1, 2, 3], { 1: 90 });
  const turned = await downloadExport(page);
  expect(await page.evaluate(() => window.__pdfLibLoads)).toBeGreaterThan(0);
  expect(attempt("cmp", ["-s", MARKERS_FILE, turned.path]).status).toBe(1);
  expect(pdfinfoPages(turned.path)[0].rotation).toBe(90);
  expect(pageProblems).toEqual([]);
});

test("reordered and rotated pages come out in view order with their turns", async ({ page, pageProblems }) => {
  await openDocument(page, MARKERS_FILE, 3);
  // Page 2's own /Rotate is -90: shown at 270, then turned by the user.
  await arrangePages(page, [3, 1, 2], { 1: 90, 2: 180 });
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  expect(pdfinfoPages(path)).toEqual([
    SOURCE_PAGES[2],
    { size: SOURCE_PAGES[0].size, rotation: 90 },
    { size: SOURCE_PAGES[1].size, rotation: 90 },
  ]);
  const texts = pageTexts(path, 3);
  [MARKERS[2], MARKERS[0], MARKERS[1]].forEach((marker, index) => expect(texts[index]).toContain(marker));
  expect(pageProblems).toEqual([]);
});

test("a deleted page is gone from the bytes, with its form field", async ({ page, pageProblems }) => {
  await openDocument(page, MARKERS_FILE, 3);
  await arrangePages(page, [1, 3]);
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  expect(pdfinfoPages(path)).toEqual([SOURCE_PAGES[0], SOURCE_PAGES[2]]);
  const bytes = decompressedBytes(path);
  expect(containsText(bytes, MARKERS[1])).toBe(false);
  expect(containsText(bytes, SECOND_PAGE_FIELD.value)).toBe(false);
  expect(Object.keys(qpdfFieldValues(path))).not.toContain(SECOND_PAGE_FIELD.name);
  expect(containsText(bytes, MARKERS[0]) && containsText(bytes, MARKERS[2])).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("pages inheriting MediaBox, CropBox, Rotate and Resources export unchanged", async ({ page, pageProblems }) => {
  const file = exportFixture("inherited-pages.pdf");
  await openDocument(page, file, 3);
  await arrangePages(page, [1, 2, 3]);
  // An edit that was undone: the document counts as changed and is rebuilt.
  await page.evaluate(() => {
    window.hasUnsavedChanges = true;
  });
  const { path } = await downloadExport(page);
  expect(attempt("cmp", ["-s", file, path]).status).not.toBe(0);
  expect(qpdfCheck(path).status).toBe(0);
  expect(pdfinfoPages(path)).toEqual(pdfinfoPages(file));
  expect(pageTexts(path, 3)).toEqual(INHERITED_TEXT);
  expect(pageProblems).toEqual([]);
});

test("imported form values are written into the document's own fields", async ({ page, pageProblems }) => {
  await openDocument(page, exportFixture("form-fields.pdf"), 1);
  await arrangePages(page, [1]);
  await page.evaluate((form) => {
    const put = (name, value, type) =>
      window.__QUILLSPAN_TEST__.formFields.set(name, { actualFieldName: name, value, type });
    put(form.text, "Grace Hopper", "PDFTextField");
    put(form.agree, "Off", "PDFCheckBox");
    put(form.accepted, "true", "PDFCheckBox");
    put(form.dropdown, "Peru", "PDFDropdown");
    window.hasUnsavedChanges = true;
  }, FORM);
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const values = qpdfFieldValues(path);
  expect([values[FORM.text], values[FORM.agree], values[FORM.accepted], values[FORM.dropdown]]).toEqual([
    "Grace Hopper",
    "/Off",
    "/Accepted",
    "Peru",
  ]);
  expect(pageProblems).toEqual([]);
});

test("a password set with the Lock button protects the output with AES-256", async ({ page, pageProblems }) => {
  const password = "s3cret pass";
  await openDocument(page, MARKERS_FILE, 3);
  await arrangePages(page, [2, 3]);
  await page.click("#lock-mode");
  await expect(page.locator("#password-modal")).toBeVisible();
  await expect(page.locator("#pdf-password")).toHaveAttribute("placeholder", "Enter password");
  await page.fill("#pdf-password", password);
  await page.click("#apply-password");
  await expect(page.locator("#password-modal")).toBeHidden();
  await expect(page.locator("#lock-mode")).toHaveClass(/active/);
  const { path } = await downloadExport(page);

  expect(attempt("qpdf", ["--requires-password", path]).status).toBe(0);
  const encrypt = JSON.parse(run("qpdf", [`--password=${password}`, "--json=2", "--json-key=encrypt", path])).encrypt;
  expect([encrypt.parameters.V, encrypt.parameters.R, encrypt.parameters.method]).toEqual([5, 6, "AESv3"]);
  expect(qpdfCheck(path, password).status).toBe(0);
  expect(pdfinfoPages(path, password).map((entry) => entry.size)).toEqual([SOURCE_PAGES[1].size, SOURCE_PAGES[2].size]);
  expect(qpdfFieldValues(path, password)[SECOND_PAGE_FIELD.name]).toBe(SECOND_PAGE_FIELD.value);
  expect(readFileSync(path, "latin1").startsWith("%PDF-1.7")).toBe(true);

  // The Lock button turns protection off again; the next export is plain.
  await expectDownloadIdle(page);
  await page.click("#lock-mode");
  await expect(page.locator("#lock-mode")).not.toHaveClass(/active/);
  await expect(page.locator("#pdf-password")).toHaveValue("");
  const plain = await downloadExport(page, "plain.pdf");
  expect(attempt("qpdf", ["--requires-password", plain.path]).status).toBe(2);
  expect(pageProblems).toEqual([]);
});

test("export with a password keeps nothing but the password's length out of the console", async ({
  page,
  pageProblems,
}) => {
  const messages = [];
  page.on("console", (message) => messages.push(message.text()));
  recordDialogs(page);
  await openDocument(page, MARKERS_FILE, 3);
  await arrangePages(page, [1, 2, 3], { 3: 90 });
  await page.evaluate(() => {
    window.isPasswordProtected = true;
    document.getElementById("pdf-password").value = "quiet-password";
  });
  await downloadExport(page);
  expect(messages.filter((text) => text.includes("quiet-password") || text.includes("EXPORT-MARKER"))).toEqual([]);
  expect(pageProblems).toEqual([]);
});
