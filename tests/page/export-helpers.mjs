// Helpers of the export tests: opening a fixture, setting the page order
// and rotations the way the page holds them (export-arrange.mjs), pressing
// Download and keeping the file the browser saves.
import { join } from "node:path";
import { expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { arrangePagesInPage } from "./export-arrange.mjs";

export { containsText, decompressedBytes, pageTexts, pdfinfoPages, qpdfCheck, qpdfFieldValues, attempt, run }
  from "../node/export/support.mjs";

export const EXPORT_FIXTURES = new URL("../fixtures/export/", import.meta.url).pathname;
export const exportFixture = (name) => join(EXPORT_FIXTURES, name);

/** Opens the editor with the PDF at `path` and waits for its `pageCount` page boxes. */
export async function openDocument(page, path, pageCount) {
  await openEditor(page);
  await chooseFiles(page, [path]);
  await waitForPages(page, pageCount);
}

/** Shows the original pages `order` in that order with `rotations`; see `arrangePagesInPage`. */
export async function arrangePages(page, order, rotations = {}) {
  await page.evaluate(arrangePagesInPage, [order, rotations]);
}

/** Presses Download and answers the path of the file the browser saved. */
export async function downloadExport(page, name = "export.pdf") {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-btn")]);
  const path = writeScratch(Buffer.alloc(0), name);
  await download.saveAs(path);
  return { path, suggested: download.suggestedFilename() };
}

/** Waits until the Download button shows its label again (its states have run). */
export async function expectDownloadIdle(page, label = "Download") {
  await expect(page.locator("#save-btn .btn-label")).toHaveText(label, { timeout: 15_000 });
  await expect(page.locator("#save-btn")).toBeEnabled();
}
