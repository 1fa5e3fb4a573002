// Helpers of the export tests: opening a fixture, bringing its pages into
// an order with rotations through the thumbnail pane, pressing Download and
// keeping the file the browser saves.
import { join } from "node:path";
import { expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { arrangeWithThumbnails } from "./pages-helpers.mjs";

export {
  containsText,
  decompressedBytes,
  pageTexts,
  pdfinfoPages,
  qpdfCheck,
  qpdfFieldValues,
  attempt,
  run,
} from "../node/export/support.mjs";

export const EXPORT_FIXTURES = new URL("../fixtures/export/", import.meta.url).pathname;
export const exportFixture = (name) => join(EXPORT_FIXTURES, name);

/** Opens the editor with the PDF at `path` and waits for its `pageCount` page boxes. */
export async function openDocument(page, path, pageCount) {
  await openEditor(page);
  await chooseFiles(page, [path]);
  await waitForPages(page, pageCount);
}

/**
 * Brings the original pages `order` into that order (the others deleted)
 * with the user rotations `rotations` ({original: degrees}), through the
 * thumbnails' × buttons, mouse drags and the Page menu's Rotate.
 */
export async function arrangePages(page, order, rotations = {}) {
  await arrangeWithThumbnails(page, order, rotations);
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
