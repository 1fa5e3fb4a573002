// Rectangle arithmetic of the current-page tracking: what part of a page
// box is on screen and which page shows the most. Rectangles are
// {left, top, right, bottom} in the same coordinates. A leaf module.

/** The intersection of rectangles `a` and `b`, or null when they do not overlap with a positive area. */
export function intersectRects(a, b) {
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.right, b.right);
  const bottom = Math.min(a.bottom, b.bottom);
  if (right <= left || bottom <= top) return null;
  return { left, top, right, bottom, width: right - left, height: bottom - top };
}

/** Area of a rectangle from `intersectRects` (0 for null). */
export function rectArea(rect) {
  return rect ? rect.width * rect.height : 0;
}

/**
 * The index of the rectangle in `pageRects` with the largest area inside
 * `viewport`, with that visible part: {index, visibleRect, area}. Among
 * equal areas the first wins; null when no page has a positive area.
 */
export function mostVisibleIndex(pageRects, viewport) {
  let best = null;
  pageRects.forEach((rect, index) => {
    const visibleRect = intersectRects(rect, viewport);
    const area = rectArea(visibleRect);
    if (area > 0 && (!best || area > best.area)) best = { index, visibleRect, area };
  });
  return best;
}
