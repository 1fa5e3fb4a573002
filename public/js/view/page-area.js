// Small helpers of the page area shared by the view's modules: its
// container, its page boxes in display order, a page box's own canvas and
// layers, and the narrow layout in which the window scrolls instead.

import { queryAll, queryOrNull } from "../dom.js";

const NARROW_LAYOUT = "(max-width: 768px)";

/** The page area `#pdf-container`, or null. */
export function pageArea() {
  return document.getElementById("pdf-container");
}

/** The page boxes in display order. */
export function pageBoxes() {
  return queryAll("#pdf-container .page");
}

/** The page box showing visible page number `pageNum`, or null. */
export function pageBoxByNumber(pageNum) {
  return queryOrNull(`#pdf-container .page[data-page-num="${Number(pageNum)}"]`);
}

/** The page box's rendered canvas (not a drawing canvas), or null. */
export function pageCanvas(box) {
  return box.querySelector(".canvasWrapper canvas");
}

/** The page box's text layer and annotation layer (those that exist). */
export function pageLayers(box) {
  return [...box.querySelectorAll(":scope > .textLayer, :scope > .annotationLayer")];
}

/** The original page number of a page box, as a number (NaN when it has none). */
export function originalPageOf(box) {
  return Number.parseInt(box.dataset.originalPage ?? "", 10);
}

/** True in the narrow layout, where the window scrolls rather than the page area. */
export function isNarrowLayout() {
  return window.matchMedia?.(NARROW_LAYOUT).matches === true;
}

/** `value` as a CSS length in px. */
export function px(value) {
  return `${value}px`;
}

/** The window's rectangle in client coordinates. */
export function windowRect() {
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}
