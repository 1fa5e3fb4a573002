// The arithmetic of placing a rectangle on a page: the placement
// rectangle a press and a release make, and a redaction box's default size
// and place. Everything in screen px relative to the page box. No DOM.

/** A pointer travel of at least this many px on either axis between press and release is a drag. */
export const RECT_PLACEMENT_DRAG_THRESHOLD = 6;

/** `value` held to [low, high]. */
export function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

/** The point `point` held inside a page of `size` ({width, height}). */
export function clampToPageBox(point, size) {
  return { x: clamp(point.x, 0, size.width), y: clamp(point.y, 0, size.height) };
}

/**
 * The placement rectangle of a press at `start` and a release at `end`
 * (both already held inside the page). A drag (width or height at least
 * the threshold) gives {x, y (upper-left corner), width, height, startX,
 * startY, endX, endY, dragged: true}; anything shorter is a click at the
 * release point: {x, y, width: 0, height: 0, dragged: false}.
 */
export function placementRect(start, end) {
  const width = Math.abs(end.x - start.x);
  const height = Math.abs(end.y - start.y);
  if (width < RECT_PLACEMENT_DRAG_THRESHOLD && height < RECT_PLACEMENT_DRAG_THRESHOLD) {
    return { x: end.x, y: end.y, width: 0, height: 0, dragged: false };
  }
  return {
    x: Math.min(start.x, end.x),
    y: Math.min(start.y, end.y),
    width,
    height,
    startX: start.x,
    startY: start.y,
    endX: end.x,
    endY: end.y,
    dragged: true,
  };
}

/** The rectangle between two points, for the preview: {left, top, width, height}. */
export function spanBetween(start, end) {
  return {
    left: Math.min(start.x, end.x),
    top: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
}

/**
 * A redaction box's default size (screen px) for a visible part of
 * `visible` ({width, height}) at `zoom`: 200 × 50 base px, held 24 px
 * inside the visible part but never below 24 × 16, nor, while the visible
 * part allows, below 80 × 24 (120 × 32 in a narrow window).
 */
export function defaultRedactionSize(visible, zoom, narrow = false) {
  const floor = narrow ? { width: 120, height: 32 } : { width: 80, height: 24 };
  return {
    width: Math.min(Math.max(24, visible.width - 24), Math.max(floor.width, 200 * zoom)),
    height: Math.min(Math.max(16, visible.height - 24), Math.max(floor.height, 50 * zoom)),
  };
}

/**
 * The box (screen px relative to the page box) a redaction placement
 * makes: a drag's rectangle unchanged; a click centres `size` on the
 * point, kept inside a page of `page` ({width, height}); without a
 * placement, `size` centred in `visible` ({left, top, width, height}).
 */
export function redactionBox({ rect = null, size, page, visible }) {
  if (rect?.dragged) return { left: rect.x, top: rect.y, width: rect.width, height: rect.height };
  if (rect) {
    return {
      left: Math.min(Math.max(0, rect.x - size.width / 2), Math.max(0, page.width - size.width)),
      top: Math.min(Math.max(0, rect.y - size.height / 2), Math.max(0, page.height - size.height)),
      width: size.width,
      height: size.height,
    };
  }
  return {
    left: visible.left + (visible.width - size.width) / 2,
    top: visible.top + (visible.height - size.height) / 2,
    width: size.width,
    height: size.height,
  };
}
