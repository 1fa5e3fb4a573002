// Zoom arithmetic without the DOM: the limits and steps of the zoom factor,
// the fit presets, pinch scaling, the layer transforms at a zoom and a
// rotation, and the indicator's text. The limits belong to the zoom state.

import { clampZoom, DEFAULT_ZOOM, MAX_ZOOM, MIN_ZOOM } from "../state/view-state.js";

export { clampZoom, DEFAULT_ZOOM, MAX_ZOOM, MIN_ZOOM };
export const ZOOM_STEP = 0.1;
/** Room left for the page area's scroll bars when a preset fits a page. */
export const SCROLLBAR_ALLOWANCE = 40;
/** The "auto" preset never enlarges a portrait page beyond this. */
export const AUTO_MAX_PORTRAIT_ZOOM = 1.25;
/** Pinch updates smaller than this change of zoom are ignored. */
export const PINCH_MIN_CHANGE = 0.02;

const STEP_DECIMALS = 1;
const PINCH_DECIMALS = 2;
const PERCENT = 100;
// 1.02 - 1 is 0.020000000000000018 in binary floating point.
const FLOAT_TOLERANCE = 1e-9;

const ROTATION_TRANSFORMS = Object.freeze({
  90: "rotate(90deg) translateY(-100%)",
  180: "rotate(180deg) translate(-100%, -100%)",
  270: "rotate(270deg) translateX(-100%)",
});

/** `value` rounded to `decimals` decimal places (1.3000000000000003 → 1.3). */
export function roundTo(value, decimals) {
  const factor = 10 ** decimals;
  return Math.round(value * factor) / factor;
}

/**
 * The zoom one step in (`direction` +1) or out (-1) from `zoom`: ±0.1,
 * rounded to one decimal, kept within the limits. At a limit the answer
 * equals `zoom`, so the caller changes nothing.
 */
export function stepZoom(zoom, direction) {
  return clampZoom(roundTo(zoom + Math.sign(direction) * ZOOM_STEP, STEP_DECIMALS));
}

/**
 * The zoom of a fit preset. `value` is a number (answered as it is) or a
 * preset: "page-width", "page-height", "page-fit", or "auto" (any other
 * text): landscape pages fit whole, portrait pages fit their width up to
 * 1.25. `containerSize` and `contentSize` are {width, height} in CSS px
 * (the content at zoom 1); 40 px are left for scroll bars. Answers NaN
 * when a content size is not positive.
 */
export function calculateZoomScale(value, containerSize, contentSize, isLandscape) {
  if (typeof value === "number") return value;
  const contentWidth = Number(contentSize?.width);
  const contentHeight = Number(contentSize?.height);
  if (!(contentWidth > 0) || !(contentHeight > 0)) return Number.NaN;
  const widthFactor = (Number(containerSize?.width) - SCROLLBAR_ALLOWANCE) / contentWidth;
  const heightFactor = (Number(containerSize?.height) - SCROLLBAR_ALLOWANCE) / contentHeight;
  switch (value) {
    case "page-width":
      return widthFactor;
    case "page-height":
      return heightFactor;
    case "page-fit":
      return Math.min(widthFactor, heightFactor);
    default:
      return isLandscape ? Math.min(widthFactor, heightFactor) : Math.min(widthFactor, AUTO_MAX_PORTRAIT_ZOOM);
  }
}

/**
 * The zoom of a pinch: `startZoom` scaled by `scale` (current finger
 * distance over the start distance, or a gesture's scale), rounded to two
 * decimals and kept within the limits. Answers null when the result differs
 * from `currentZoom` by no more than PINCH_MIN_CHANGE or `scale` is unusable.
 */
export function pinchZoom(startZoom, scale, currentZoom) {
  if (!Number.isFinite(scale) || scale <= 0) return null;
  const zoom = clampZoom(roundTo(startZoom * scale, PINCH_DECIMALS));
  return Math.abs(zoom - currentZoom) > PINCH_MIN_CHANGE + FLOAT_TOLERANCE ? zoom : null;
}

/** The transform that turns a layer built unrotated into place at `rotation` ("none" for 0 and unknown angles). */
export function getRotationTransform(rotation) {
  return ROTATION_TRANSFORMS[String(rotation)] ?? "none";
}

/**
 * The transform of a page's text or annotation layer at `zoom` and
 * `rotation`: the zoom's scale (left out at zoom 1) followed by the
 * rotation's transform; "none" when neither applies.
 */
export function layerTransform(zoom, rotation) {
  const parts = [];
  if (zoom !== 1) parts.push(`scale(${zoom})`);
  const turn = getRotationTransform(rotation);
  if (turn !== "none") parts.push(turn);
  return parts.length > 0 ? parts.join(" ") : "none";
}

/** The indicator's text: the zoom as a whole percentage ("120%" at 1.2). */
export function zoomPercentText(zoom) {
  return `${Math.round(zoom * PERCENT)}%`;
}
