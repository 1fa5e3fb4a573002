// The arithmetic of dragging thumbnails: where the insertion indicator
// goes, how fast the pane scrolls near its edges, and how a list changes
// when one item moves. A leaf module: no DOM, no window.

/** Pixels from the pane's edge within which a mouse drag scrolls it. */
export const MOUSE_SCROLL_ZONE = 100;
/** Scroll speed of a mouse drag at the zone's inner border and at the edge (px per frame). */
export const MOUSE_SCROLL_MIN_SPEED = 5;
export const MOUSE_SCROLL_MAX_SPEED = 20;
/** Pixels from the pane's edge within which a touch drag scrolls it, and by how much per move. */
export const TOUCH_SCROLL_ZONE = 60;
export const TOUCH_SCROLL_STEP = 8;
/** The indicator moves only after the pointer moved more than this vertically. */
export const INDICATOR_MOVE_THRESHOLD = 5;

/**
 * The insertion place for a mouse at `pointerY` among `rects` (the
 * thumbnails not being dragged, in view order, each {top, bottom}).
 * A thumbnail whose middle lies below the pointer offers the place before
 * it, at the distance to its top edge; any other offers the place after
 * it, at the distance to its bottom edge; the nearest wins, the first on
 * ties. Answers the index among `rects` to insert before (rects.length:
 * at the end).
 */
export function mouseInsertionIndex(pointerY, rects) {
  /** @type {{index: number, distance: number} | null} */
  let best = null;
  rects.forEach((rect, index) => {
    const before = (rect.top + rect.bottom) / 2 > pointerY;
    const distance = Math.abs(pointerY - (before ? rect.top : rect.bottom));
    if (best === null || distance < best.distance) best = { index: before ? index : index + 1, distance };
  });
  return best === null ? 0 : best.index;
}

/**
 * The insertion place for a finger at `pointerY`: before the first of
 * `rects` whose middle is below it, else at the end (rects.length).
 */
export function touchInsertionIndex(pointerY, rects) {
  const index = rects.findIndex((rect) => (rect.top + rect.bottom) / 2 > pointerY);
  return index === -1 ? rects.length : index;
}

/**
 * The pane's scroll per animation frame for a mouse at `pointerY` over a
 * pane spanning `top`..`bottom`: negative (up) within the zone at the top,
 * positive (down) within the zone at the bottom, rising linearly from 5 px
 * at the zone's inner border to 20 px at the edge; 0 elsewhere.
 */
export function mouseAutoScrollSpeed(pointerY, top, bottom) {
  const fromTop = pointerY - top;
  const fromBottom = bottom - pointerY;
  const speedAt = (distance) => {
    const depth = Math.min(1, Math.max(0, 1 - distance / MOUSE_SCROLL_ZONE));
    return MOUSE_SCROLL_MIN_SPEED + (MOUSE_SCROLL_MAX_SPEED - MOUSE_SCROLL_MIN_SPEED) * depth;
  };
  if (fromTop < MOUSE_SCROLL_ZONE && fromTop <= fromBottom) return -speedAt(fromTop);
  if (fromBottom < MOUSE_SCROLL_ZONE) return speedAt(fromBottom);
  return 0;
}

/** The pane's scroll for one touch move at `pointerY`: -8 near the top, 8 near the bottom, else 0. */
export function touchAutoScrollStep(pointerY, top, bottom) {
  if (pointerY - top < TOUCH_SCROLL_ZONE) return -TOUCH_SCROLL_STEP;
  if (bottom - pointerY < TOUCH_SCROLL_ZONE) return TOUCH_SCROLL_STEP;
  return 0;
}

/** `scrollTop + delta` kept within 0..maxScroll. */
export function clampScroll(scrollTop, delta, maxScroll) {
  return Math.min(Math.max(0, maxScroll), Math.max(0, scrollTop + delta));
}

/**
 * A copy of `list` with the item at `from` moved so that it lands before
 * the item that was at `to` in the original list (`to` = list.length: at
 * the end). Out-of-range positions answer an unchanged copy.
 */
export function moveItem(list, from, to) {
  const copy = [...list];
  if (!Number.isInteger(from) || from < 0 || from >= list.length) return copy;
  if (!Number.isInteger(to) || to < 0 || to > list.length) return copy;
  const [item] = copy.splice(from, 1);
  copy.splice(to > from ? to - 1 : to, 0, item);
  return copy;
}
