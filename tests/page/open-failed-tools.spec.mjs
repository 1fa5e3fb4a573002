// After an open that fails, the start screen stays with its drop zone and
// every tool that needs a document stays disabled (Download and OCR among
// them) until the next open; Add Pages of a file without pages says
// that there is nothing to add and leaves the document as it was.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { writePdf } from "../fixtures/hostile/hostile-documents.mjs";

test.describe.configure({ timeout: 90_000 });

const OPEN_FAILED = "This PDF could not be opened. The file may be damaged or incomplete.";
const DOCUMENT_ENTRIES = ["save-btn", "ocr-btn"];

// The enabled state of every registry button and of the document entries outside it.
const enabledTools = (page) =>
  page.evaluate((extra) => {
    const ids = [...window.__QUILLSPAN_TEST__.toolbarButtons.map((button) => button.id), ...extra];
    return ids.filter((id) => !document.getElementById(id).disabled);
  }, DOCUMENT_ENTRIES);

// A PDF whose page tree holds no page.
const NO_PAGES = writePdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"]).bytes;

test("a failed open leaves the start screen and every document tool disabled", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  expect(await enabledTools(page)).toEqual([]);
  await chooseFiles(page, [writeScratch(Buffer.from("%PDF-1.7\nno objects here\n%%EOF\n"), "broken.pdf")]);
  await expect.poll(() => dialogs, { timeout: 30_000 }).toEqual([OPEN_FAILED]);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await expect(page.locator("#dropzone")).toBeVisible();
  await expect(page.locator(".container")).not.toHaveClass(/with-pdf/);
  expect(await page.locator("#pdf-container .page").count()).toBe(0);
  expect(await enabledTools(page)).toEqual([]);

  // The next open enables them all.
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  const all = await page.evaluate(
    (extra) => [...window.__QUILLSPAN_TEST__.toolbarButtons.map((button) => button.id), ...extra],
    DOCUMENT_ENTRIES,
  );
  expect(await enabledTools(page)).toEqual(all);
});

test("Add Pages of a file without pages says there is nothing to add; the document stays", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
    await window.__QUILLSPAN_TEST__.appendMultiplePdfs([new File([bytes], "empty.pdf", { type: "application/pdf" })]);
  }, Buffer.from(NO_PAGES).toString("base64"));
  await expect.poll(() => dialogs).toEqual(["This PDF has no pages, so there is nothing to add."]);
  await waitForPages(page, 2);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
});
