// The output page order: the thumbnails in view order are the order the
// export writes; output page i is the original page named by the
// `data-original-page` of thumbnail i - 1.

import { BASE_PX_PER_POINT } from "../elements/kinds.js";
import { pane } from "../pages/pane-state.js";

function parsePageNumber(text) {
  const value = Number(text);
  return Number.isInteger(value) && value >= 1 ? value : null;
}

/**
 * The thumbnails in view order (the pane's `previewItems`).
 * @param {unknown} [_window] ignored: callers not yet moved still pass the window.
 */
export function previewItemsInViewOrder(_window) {
  return pane.previewItems;
}

/**
 * The original page numbers in output order. Throws when a thumbnail has no
 * valid `data-original-page` or names a page twice: writing such an order
 * would drop or duplicate a page.
 */
export function outputPageOrder(items) {
  const seen = new Set();
  return items.map((item, index) => {
    const original = parsePageNumber(item?.dataset?.originalPage);
    if (original === null) throw new Error(`Thumbnail ${index + 1} has no original page number`);
    if (seen.has(original)) throw new Error(`Original page ${original} is listed twice in the page order`);
    seen.add(original);
    return original;
  });
}

/** The size in points of a page shown at `baseSize` (base px). */
export function pointsOfBaseSize(baseSize) {
  return { width: baseSize.width / BASE_PX_PER_POINT, height: baseSize.height / BASE_PX_PER_POINT };
}
