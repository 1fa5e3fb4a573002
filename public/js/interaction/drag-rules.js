// The pure rules of pressing and dragging an element: how far a press has
// to travel to stop being a click and to start a drag, clamping a box into
// its page, converting displayed px to base px, and where a control bar
// goes above its element. A leaf module: no DOM.

/** A press that travels further than this (screen px) is no longer a click. */
export const DRAG_WOBBLE = 3;
/** A press that travels further than this (screen px) starts a drag. */
export const DRAG_START_DISTANCE = 5;
/** Clicks within this long after a drag ended are ignored (ms). */
export const CLICK_SUPPRESSION_MS = 50;
/** A dragged node is raised to this stacking level and this opacity. */
export const DRAG_Z_INDEX = 1000;
export const DRAG_OPACITY = 0.8;

/**
 * What a press has become after travelling (dx, dy) screen px: "still"
 * (at most 3 px: still a click), "moved" (above 3 px, up to 5: no longer a
 * click, no drag yet) or "drag" (above 5 px).
 */
export function pressTravel(dx, dy) {
  const distance = Math.hypot(dx, dy);
  if (distance > DRAG_START_DISTANCE) return "drag";
  if (distance > DRAG_WOBBLE) return "moved";
  return "still";
}

/**
 * {left, top} kept inside a page of `pageWidth` × `pageHeight`:
 * 0 ≤ left ≤ page width − width, likewise top. An element larger than
 * the page keeps its left or top edge on the page's.
 */
export function clampToPage(left, top, width, height, pageWidth, pageHeight) {
  const clamp = (value, limit) => Math.max(0, Math.min(value, Math.max(0, limit)));
  return { left: clamp(left, pageWidth - width), top: clamp(top, pageHeight - height) };
}

/**
 * A displayed length in base px: `screen` ÷ `zoom`. The fraction is kept,
 * so a record matches what is shown at any zoom; an unusable zoom counts
 * as 1.
 */
export function toBasePx(screen, zoom) {
  const factor = Number(zoom) > 0 ? Number(zoom) : 1;
  return Number(screen) / factor;
}

/** Gap between a control bar and its element, and the least distance from the window's edges (px). */
export const BAR_GAP = 10;
export const BAR_EDGE_MARGIN = 10;
/** The size a control bar counts as when it cannot be measured. */
export const BAR_FALLBACK_SIZES = Object.freeze({
  text: Object.freeze({ width: 400, height: 50 }),
  table: Object.freeze({ width: 300, height: 50 }),
  shape: Object.freeze({ width: 250, height: 50 }),
});

/**
 * Window position {left, top} of a control bar of `barSize` {width,
 * height} for an element whose on-screen box is `rect` {left, top, width,
 * height}: centred above it with a 10 px gap, or 10 px below it when that
 * would put the bar's top above 10 px; horizontally kept between 10 px and
 * `windowWidth` − 10 px.
 */
export function controlBarPosition(rect, barSize, windowWidth) {
  let top = rect.top - BAR_GAP - barSize.height;
  if (top < BAR_EDGE_MARGIN) top = rect.top + rect.height + BAR_GAP;
  const centred = rect.left + rect.width / 2 - barSize.width / 2;
  const rightmost = windowWidth - BAR_EDGE_MARGIN - barSize.width;
  const left = Math.max(BAR_EDGE_MARGIN, Math.min(centred, rightmost));
  return { left, top };
}
