// The resize formulas of each element kind. Every function takes the
// gesture's start box {left, top, width, height} (screen px), the handle's
// position name and the pointer's travel (dx, dy) since the press, and
// answers the new box. No DOM: it imports only the kind table.

import { TEXT_BOX_MINIMUM } from "../elements/kinds.js";

/** Pictures, signatures, drawings and form fields never get smaller than this (screen px). */
export const RESIZE_MIN_SIZE = 20;
/** A text box never gets narrower than this (screen px). */
export const TEXT_MIN_WIDTH = TEXT_BOX_MINIMUM.width;
/** A text box is at least this many times its font size high. */
export const TEXT_MIN_HEIGHT_RATIO = TEXT_BOX_MINIMUM.lines;
/** The font of a text box stays within these while a corner scales it (screen px). */
export const TEXT_FONT_LIMITS = Object.freeze({ min: 6, max: 200 });

const CORNERS = new Set(["top-left", "top-right", "bottom-left", "bottom-right"]);
const LEFT_HANDLES = new Set(["top-left", "bottom-left", "middle-left"]);
const TOP_HANDLES = new Set(["top-left", "top-right", "top-middle"]);

/** True for the four corner handles. */
export function isCornerHandle(handle) {
  return CORNERS.has(handle);
}

// Places a box of the new size so that the edges opposite the handle stay.
function anchored(start, handle, width, height) {
  return {
    left: LEFT_HANDLES.has(handle) ? start.left + start.width - width : start.left,
    top: TOP_HANDLES.has(handle) ? start.top + start.height - height : start.top,
    width,
    height,
  };
}

// Width change of a side or corner handle: the right ones grow with dx, the left ones shrink.
function widthAfter(start, handle, dx) {
  return LEFT_HANDLES.has(handle) ? start.width - dx : start.width + dx;
}

/**
 * Pictures, signatures, freehand images and drawings: corners keep the
 * aspect ratio (height = width / ratio, ratio = start width / start
 * height), side bars change the width only; then both sides are raised to
 * at least 20. The edges opposite the handle stay put.
 */
export function resizeKeepingAspect(start, handle, dx) {
  const ratio = start.width / start.height;
  let width = widthAfter(start, handle, dx);
  let height = isCornerHandle(handle) ? width / ratio : start.height;
  width = Math.max(width, RESIZE_MIN_SIZE);
  height = Math.max(height, RESIZE_MIN_SIZE);
  return anchored(start, handle, width, height);
}

/**
 * Redaction boxes: corners keep the aspect ratio, side bars change the
 * width, the top and bottom bars the height; no side below `minSize`
 * (8 base px × the zoom). Fractions are kept.
 */
export function resizeBlackBox(start, handle, dx, dy, minSize) {
  const ratio = start.width / start.height;
  let width = start.width;
  let height = start.height;
  if (handle === "top-middle") height = start.height - dy;
  else if (handle === "bottom-middle") height = start.height + dy;
  else {
    width = widthAfter(start, handle, dx);
    if (isCornerHandle(handle)) height = width / ratio;
  }
  return anchored(start, handle, Math.max(width, minSize), Math.max(height, minSize));
}

// The sign of a corner scale: +1 when the pointer moves away from the
// opposite corner. `strict` tells whether no movement along the diagonal
// counts as shrinking (form fields) or growing (text boxes); the top-left
// corner grows only on a strictly outward move for both kinds.
function cornerSign(handle, dx, dy, strict) {
  if (handle === "top-left") return dx + dy < 0 ? 1 : -1;
  const along = { "bottom-right": dx + dy, "top-right": dx - dy, "bottom-left": -dx + dy }[handle];
  return (strict ? along > 0 : along >= 0) ? 1 : -1;
}

/** The factor f = 1 + s × |d| / √(w0² + h0²) by which a corner drag scales both sides. */
export function cornerScaleFactor(start, handle, dx, dy, { strict = true } = {}) {
  const diagonal = Math.hypot(start.width, start.height);
  if (!(diagonal > 0)) return 1;
  return 1 + (cornerSign(handle, dx, dy, strict) * Math.hypot(dx, dy)) / diagonal;
}

/**
 * Form fields: corners scale both sides by the drag's diagonal (the
 * opposite corner stays), side bars change the width only; both sides at
 * least 20.
 */
export function resizeInputBox(start, handle, dx, dy) {
  let width;
  let height = start.height;
  if (isCornerHandle(handle)) {
    const factor = cornerScaleFactor(start, handle, dx, dy, { strict: true });
    width = start.width * factor;
    height = start.height * factor;
  } else {
    width = widthAfter(start, handle, dx);
  }
  return anchored(start, handle, Math.max(width, RESIZE_MIN_SIZE), Math.max(height, RESIZE_MIN_SIZE));
}

/**
 * Text boxes: corners scale both sides by the drag's diagonal and the
 * font with the width (start font × new width / start width, within 6 and
 * 200); side bars change the width only and keep the font. The width is
 * at least 50 and the height at least 1.5 × the font. Answers the box
 * with `fontSize` (screen px).
 */
export function resizeTextBox(start, handle, dx, dy, startFont) {
  if (!isCornerHandle(handle)) {
    const width = Math.max(widthAfter(start, handle, dx), TEXT_MIN_WIDTH);
    const height = Math.max(start.height, startFont * TEXT_MIN_HEIGHT_RATIO);
    return { ...anchored(start, handle, width, height), fontSize: startFont };
  }
  const factor = cornerScaleFactor(start, handle, dx, dy, { strict: false });
  const width = Math.max(start.width * factor, TEXT_MIN_WIDTH);
  const scaled = (startFont * width) / start.width;
  const fontSize = Math.min(TEXT_FONT_LIMITS.max, Math.max(TEXT_FONT_LIMITS.min, scaled));
  const height = Math.max(start.height * factor, fontSize * TEXT_MIN_HEIGHT_RATIO);
  return { ...anchored(start, handle, width, height), fontSize };
}
