// The view's shared state, read by every layer that places nodes: the zoom
// factor for all pages, the current (most visible) page and the short guard
// of a programmatic jump. Other scripts re-bind the first two, so the window
// sees them as live properties bound to these variables.

/** The zoom factor's limits and its start value (1 = 100 %). */
export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 10;
export const DEFAULT_ZOOM = 1;

/** `zoom` kept within MIN_ZOOM..MAX_ZOOM. */
export function clampZoom(zoom) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** How long after a jump to a page the current-page tracking stays quiet. */
export const JUMP_GUARD_MS = 100;

let currentZoom = DEFAULT_ZOOM;
let currentPageNum = 1;
let isThumbnailClick = false;
let jumpTimer = null;

/** The zoom factor in force (1 = 100 %). */
export function getCurrentZoom() {
  return currentZoom;
}

/** Sets the zoom factor, kept within the limits; a value that is not a positive number is ignored. */
export function setCurrentZoom(value) {
  const zoom = Number(value);
  if (Number.isFinite(zoom) && zoom > 0) currentZoom = clampZoom(zoom);
}

/** The current page's visible number (1-based). */
export function getCurrentPageNum() {
  return currentPageNum;
}

/** Sets the current page; a value that is not a positive whole number is ignored. */
export function setCurrentPageNum(value) {
  const pageNum = Number(value);
  if (Number.isInteger(pageNum) && pageNum >= 1) currentPageNum = pageNum;
}

/** True while a programmatic jump to a page is under way. */
export function isJumpUnderWay() {
  return isThumbnailClick;
}

/** Marks a programmatic jump for JUMP_GUARD_MS, so the tracking does not fight it. */
export function markJump() {
  isThumbnailClick = true;
  clearTimeout(jumpTimer);
  jumpTimer = setTimeout(() => {
    isThumbnailClick = false;
  }, JUMP_GUARD_MS);
}
