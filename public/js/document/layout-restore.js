// After a reload from bytes (an append), puts back the page layout the user
// had: only the pages they kept, in their order, with their elements, their
// rotations and their zoom.

import { elementMaps } from "../elements/element-maps.js";
import { getCurrentPdf } from "./loaded-state.js";
import { isAvailable, laterParts } from "./later-parts.js";

const THUMBNAIL_POLL_MS = 25;
const THUMBNAIL_WAIT_MS = 10000;
const ZOOM_TOLERANCE = 1e-9;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const originalOf = (node) => Number(node.dataset.originalPage);

function pageBoxes() {
  return [...document.querySelectorAll("#pdf-container .page")];
}

function thumbnails() {
  return [...document.querySelectorAll("#preview-pane .preview-item")];
}

/** The original page numbers of the page boxes, in display order. */
export function pageBoxOriginalNumbers() {
  return pageBoxes().map(originalOf);
}

// The thumbnails are built after the load, asynchronously; wait for all of
// them (only when the thumbnail pane is part of the editor).
async function waitForThumbnails() {
  if (!isAvailable("createPreviewThumbnails")) return;
  const expected = getCurrentPdf()?.numPages ?? 0;
  const deadline = Date.now() + THUMBNAIL_WAIT_MS;
  while (thumbnails().length !== expected && Date.now() < deadline) await sleep(THUMBNAIL_POLL_MS);
}

function orderNodes(nodes, rank, before) {
  const sorted = [...nodes].sort((a, b) => rank.get(originalOf(a)) - rank.get(originalOf(b)));
  for (const node of sorted) node.parentNode.insertBefore(node, before);
}

// Thumbnails lead and the page boxes follow them; without thumbnails the
// page boxes are ordered directly.
function applyOrder(rank) {
  const items = thumbnails();
  if (items.length > 0) {
    orderNodes(items, rank, document.querySelector("#preview-pane .add-page-button"));
    window.previewItems = thumbnails();
    laterParts.reorderPages();
    return;
  }
  orderNodes(pageBoxes(), rank, null);
  pageBoxes().forEach((box, index) => {
    box.dataset.pageNum = String(index + 1);
  });
}

function remeasureTextBoxes() {
  if (typeof window.adjustTextareaSize !== "function") return;
  for (const records of elementMaps.annotations.values()) {
    for (const record of records) {
      if (record.textarea?.isConnected && !record.manuallyResized) window.adjustTextareaSize(record.textarea);
    }
  }
}

/**
 * Keeps only the pages whose original numbers are in `pageOrder`, in that
 * order, then restores `options.zoom` (a positive factor) and rebuilds the
 * element nodes, text-box sizes and stored rotations of the kept pages.
 */
export async function restorePageLayoutAfterReload(pageOrder, { zoom } = {}) {
  await waitForThumbnails();
  const rank = new Map(pageOrder.map((original, index) => [original, index]));
  for (const node of [...pageBoxes(), ...thumbnails()]) if (!rank.has(originalOf(node))) node.remove();
  applyOrder(rank);
  if (zoom > 0 && Math.abs(zoom - (window.currentZoom ?? 1)) > ZOOM_TOLERANCE) {
    window.currentZoom = zoom;
    laterParts.updateZoom(false);
  }
  laterParts.rerenderAnnotations();
  remeasureTextBoxes();
  await Promise.resolve(laterParts.applyStoredRotations());
  laterParts.updatePageNumbering();
  laterParts.observePageVisibility();
}
