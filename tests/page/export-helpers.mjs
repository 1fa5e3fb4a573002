// Helpers of the export tests: opening a fixture, setting the page order
// and rotations the way the page holds them, pressing Download and keeping
// the file the browser saves.
//
// Until the thumbnails exist, `arrangePages` builds the thumbnails
// (`.preview-item` with `data-page-num` and `data-original-page`) in the
// order asked, moves and removes the page boxes to match, and stores the
// user rotations in `pageRotations`; the page operations will do exactly
// this, and these tests will then switch to them.
import { join } from "node:path";
import { expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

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

/**
 * Shows the original pages `order` in that order (the others deleted) and
 * stores `rotations` ({original: degrees}) as user rotations. Any change of
 * order, a deletion or a rotation marks the document changed.
 */
export async function arrangePages(page, order, rotations = {}) {
  await page.evaluate(([wanted, turns]) => {
    const container = document.getElementById("pdf-container");
    const boxes = new Map([...container.querySelectorAll(".page")].map((box) => [Number(box.dataset.originalPage), box]));
    const changed = wanted.length !== boxes.size || wanted.some((original, index) => original !== index + 1) ||
      Object.keys(turns).length > 0;
    for (const [original, box] of boxes) if (!wanted.includes(original)) box.remove();
    const pane = document.getElementById("preview-pane");
    pane.querySelectorAll(".preview-item").forEach((item) => item.remove());
    const items = wanted.map((original, index) => {
      const box = boxes.get(original);
      box.dataset.pageNum = String(index + 1);
      container.appendChild(box);
      const item = document.createElement("div");
      item.className = "preview-item";
      item.dataset.pageNum = String(index + 1);
      item.dataset.originalPage = String(original);
      pane.appendChild(item);
      return item;
    });
    const descriptor = Object.getOwnPropertyDescriptor(window, "previewItems");
    if (!descriptor || "value" in descriptor) window.previewItems = items;
    for (const [original, degrees] of Object.entries(turns)) window.pageRotations.set(Number(original), degrees);
    if (changed) window.hasUnsavedChanges = true;
  }, [order, rotations]);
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
