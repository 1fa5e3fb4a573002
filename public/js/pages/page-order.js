// Making the page boxes follow the thumbnails, and numbering both 1..n in
// their order.

import { markDocumentChanged } from "../elements/editor-state.js";
import { allPageBoxes, pageBoxByOriginal } from "../render/page-lookup.js";
import { updateScaleFactors } from "../render/scale-factors.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { observePageVisibility, scrollToPage } from "../view/current-page.js";
import { pane } from "./pane-state.js";
import { currentPageNumber, setActiveThumbnail, setCurrentPageNumber } from "./selection.js";

function numberThumbnail(item, visible) {
  item.dataset.pageNum = String(visible);
  const label = item.querySelector(".preview-page-number");
  if (label) label.textContent = String(visible);
}

/** Numbers the thumbnails 1..n in `previewItems` order, labels too. */
export function numberThumbnails() {
  pane.previewItems.forEach((item, index) => numberThumbnail(item, index + 1));
}

/**
 * Numbers the page boxes 1..n in display order and the thumbnails in
 * `previewItems` order; lowers the current page to the page count (1 with
 * no pages) when it is beyond it.
 */
export function updatePageNumbering() {
  const boxes = allPageBoxes();
  boxes.forEach((box, index) => {
    box.dataset.pageNum = String(index + 1);
  });
  numberThumbnails();
  const count = Math.max(boxes.length, pane.previewItems.length);
  if (currentPageNumber() > count) setCurrentPageNumber(Math.max(1, count));
}

/**
 * With a document open, re-appends the page boxes to the page area in the
 * thumbnails' order, renumbers both, recomputes the scale factors, jumps
 * to the current page and restarts current-page tracking. Marks the
 * document changed. Takes no undo snapshot: the order is part of every
 * later one.
 */
export function reorderPages() {
  const container = document.getElementById("pdf-container");
  if (!container || (!getCurrentPdf() && allPageBoxes().length === 0)) return;
  for (const item of pane.previewItems) {
    const box = pageBoxByOriginal(Number(item.dataset.originalPage));
    if (box) container.appendChild(box);
  }
  updatePageNumbering();
  updateScaleFactors();
  const current = currentPageNumber();
  scrollToPage(current);
  setActiveThumbnail(current, { scrollPreview: false });
  observePageVisibility();
  markDocumentChanged();
}
