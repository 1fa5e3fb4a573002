// Applying the zoom to the page area: every page box, its canvas and
// layers, every element node, the page area's zoomed state and the sharp
// re-render; the zoom steps and keeping the selected element in view.

import { getSelectedElement } from "../elements/editor-state.js";
import { hooks } from "../wiring/hooks.js";
import { scaleUserElements } from "./element-scaling.js";
import { isNarrowLayout, pageArea, pageBoxes, pageCanvas, pageLayers, px, windowRect } from "./page-area.js";
import { getCurrentZoom, setCurrentZoom } from "../state/view-state.js";
import { intersectRects } from "./visible-area.js";
import { showZoomIndicator } from "./zoom-indicator.js";
import { DEFAULT_ZOOM, layerTransform, stepZoom } from "./zoom-math.js";
import { scheduleRerenderPagesAtZoom } from "./zoom-rerender.js";

/** Content wider than the page area by more than this counts as scrollable. */
const OVERFLOW_TOLERANCE_PX = 1;

// The canvas's size at zoom 1; a canvas without one takes its CSS size as base.
function baseSizeOf(canvas) {
  let width = Number(canvas.dataset.baseWidth);
  let height = Number(canvas.dataset.baseHeight);
  if (!(width > 0) || !(height > 0)) {
    width = parseFloat(canvas.style.width) || canvas.clientWidth;
    height = parseFloat(canvas.style.height) || canvas.clientHeight;
    canvas.dataset.baseWidth = String(width);
    canvas.dataset.baseHeight = String(height);
  }
  return { width, height };
}

function sizePageBox(box, zoom) {
  const canvas = pageCanvas(box);
  if (canvas) {
    const base = baseSizeOf(canvas);
    for (const node of [canvas, box, box.querySelector(".canvasWrapper")]) {
      if (!node) continue;
      node.style.width = px(base.width * zoom);
      node.style.height = px(base.height * zoom);
    }
  }
  for (const layer of pageLayers(box)) layer.style.transform = layerTransform(zoom, layer.dataset.mainRotation);
  box.style.maxWidth = "none";
}

function syncMasks() {
  if (document.querySelector("#pdf-container .edited-text-masks")) hooks.syncAllEditedTextMasks();
}

/**
 * Applies the current zoom to everything: masks of edited text, every page
 * box with its canvas, wrapper and layers, every element node; marks the
 * page area `zoomed` when zoomed in or wider than itself; schedules the
 * sharp re-render; shows the indicator when `showIndicator`.
 */
export function updateZoom(showIndicator = true) {
  const zoom = getCurrentZoom();
  syncMasks();
  const boxes = pageBoxes();
  for (const box of boxes) sizePageBox(box, zoom);
  scaleUserElements(boxes);
  const area = pageArea();
  if (area) {
    const overflows = area.scrollWidth - area.clientWidth > OVERFLOW_TOLERANCE_PX;
    area.classList.toggle("zoomed", zoom > DEFAULT_ZOOM || overflows);
  }
  scheduleRerenderPagesAtZoom();
  if (showIndicator) showZoomIndicator();
}

/**
 * On the next frame, scrolls the page area so that the selected element (if
 * still attached) sits in the middle of the visible page area; sideways only
 * when the page area scrolls sideways. In the narrow layout the window
 * scrolls vertically.
 */
export function keepSelectedElementVisibleAfterZoom() {
  requestAnimationFrame(() => {
    const element = getSelectedElement();
    const area = pageArea();
    if (!element?.isConnected || !area) return;
    const visible = intersectRects(area.getBoundingClientRect(), windowRect());
    if (!visible) return;
    const rect = element.getBoundingClientRect();
    const dx = rect.left + rect.width / 2 - (visible.left + visible.width / 2);
    const dy = rect.top + rect.height / 2 - (visible.top + visible.height / 2);
    if (area.scrollWidth > area.clientWidth) area.scrollLeft += dx;
    if (isNarrowLayout()) window.scrollBy(0, dy);
    else area.scrollTop += dy;
  });
}

function step(direction) {
  const zoom = getCurrentZoom();
  const next = stepZoom(zoom, direction);
  if (next === zoom) return;
  setCurrentZoom(next);
  updateZoom(true);
  keepSelectedElementVisibleAfterZoom();
}

// Where the point (x, y) of the window lies: the page box level with it
// (the nearest one above or below when it falls between two) and the
// point's fractions of that box's width and height.
function pointOnPages(x, y) {
  let best = null;
  for (const box of pageBoxes()) {
    const rect = box.getBoundingClientRect();
    const distance = y < rect.top ? rect.top - y : y > rect.bottom ? y - rect.bottom : 0;
    if (!best || distance < best.distance) best = { box, rect, distance };
    if (distance === 0) break;
  }
  if (!best || !(best.rect.width > 0) || !(best.rect.height > 0)) return null;
  const { box, rect } = best;
  return { box, fx: (x - rect.left) / rect.width, fy: (y - rect.top) / rect.height };
}

/**
 * One zoom step (`direction` 1 in, −1 out) that keeps the point of the
 * page under (x, y), a position in the window, under it: the page area is
 * scrolled by how far the zoom moved that point. Nothing at the limits.
 */
export function zoomStepAt(direction, x, y) {
  const zoom = getCurrentZoom();
  const next = stepZoom(zoom, direction);
  if (next === zoom) return;
  const area = pageArea();
  const anchor = area ? pointOnPages(x, y) : null;
  setCurrentZoom(next);
  updateZoom(true);
  if (!area || !anchor?.box.isConnected) return;
  const rect = anchor.box.getBoundingClientRect();
  area.scrollLeft += rect.left + anchor.fx * rect.width - x;
  area.scrollTop += rect.top + anchor.fy * rect.height - y;
}

/** One zoom step in (+0.1); nothing at the upper limit. */
export function zoomIn() {
  step(1);
}

/** One zoom step out (−0.1); nothing at the lower limit. */
export function zoomOut() {
  step(-1);
}

/** Back to 100 %: rotation-only layer transforms, the zoom applied, the page area scrolled to its left edge. */
export function zoomReset() {
  setCurrentZoom(DEFAULT_ZOOM);
  updateZoom(true);
  const area = pageArea();
  if (area) area.scrollLeft = 0;
}
