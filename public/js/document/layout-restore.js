// After a reload from bytes (an append), puts back the page layout the user
// had: only the pages they kept, in their order, with their elements, their
// rotations and their zoom.

import { elementMaps } from "../elements/element-maps.js";
import { rerenderAnnotations } from "../history/rerender.js";
import { reorderPages, updatePageNumbering } from "../pages/page-order.js";
import { whenThumbnailsBuilt } from "../pages/pane-build.js";
import { setPreviewItems } from "../pages/pane-state.js";
import { applyStoredRotations } from "../pages/rotation.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { getCurrentZoom, setCurrentZoom } from "../state/view-state.js";
import { adjustTextareaSize } from "../tools/text-box/fit.js";
import { updateZoom } from "../view/apply-zoom.js";
import { observePageVisibility } from "../view/current-page.js";
import { queryAll, queryOrNull } from "../dom.js";

// The thumbnails are built after the load; a pane that does not come within
// this time is not waited for any longer.
const THUMBNAIL_WAIT_MS = 10000;
const ZOOM_TOLERANCE = 1e-9;

const originalOf = (node) => Number(node.dataset.originalPage);

function pageBoxes() {
  return queryAll("#pdf-container .page");
}

function thumbnails() {
  return queryAll("#preview-pane .preview-item");
}

/** The original page numbers of the page boxes, in display order. */
export function pageBoxOriginalNumbers() {
  return pageBoxes().map(originalOf);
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
    orderNodes(items, rank, queryOrNull("#preview-pane .add-page-button"));
    setPreviewItems(thumbnails());
    reorderPages();
    return;
  }
  orderNodes(pageBoxes(), rank, null);
  pageBoxes().forEach((box, index) => {
    box.dataset.pageNum = String(index + 1);
  });
}

function remeasureTextBoxes() {
  for (const records of elementMaps.annotations.values()) {
    for (const record of records) {
      if (record.textarea?.isConnected && !record.manuallyResized) adjustTextareaSize(record.textarea);
    }
  }
}

/**
 * Keeps only the pages whose original numbers are in `pageOrder`, in that
 * order, then restores `options.zoom` (a positive factor) and rebuilds the
 * element nodes, text-box sizes and stored rotations of the kept pages.
 * @param {number[]} pageOrder
 * @param {{zoom?: number}} [options]
 */
export async function restorePageLayoutAfterReload(pageOrder, { zoom } = {}) {
  await whenThumbnailsBuilt(getCurrentPdf(), { timeoutMs: THUMBNAIL_WAIT_MS });
  const rank = new Map(pageOrder.map((original, index) => [original, index]));
  for (const node of [...pageBoxes(), ...thumbnails()]) if (!rank.has(originalOf(node))) node.remove();
  applyOrder(rank);
  if (zoom !== undefined && zoom > 0 && Math.abs(zoom - getCurrentZoom()) > ZOOM_TOLERANCE) {
    setCurrentZoom(zoom);
    updateZoom(false);
  }
  rerenderAnnotations();
  remeasureTextBoxes();
  await applyStoredRotations();
  updatePageNumbering();
  observePageVisibility();
}
