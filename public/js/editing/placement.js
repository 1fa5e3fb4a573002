// Where the context menu shows and which page a paste lands on, from
// rectangles only. A leaf module: no DOM.

/** The menu keeps this distance from the window's right and bottom edges (px). */
export const MENU_EDGE_MARGIN = 10;

/**
 * The menu's {left, top} for a click at (x, y): at the pointer, moved left
 * or up to `window − menu − 10` when it would cross the right or bottom
 * edge of the window.
 */
export function contextMenuPosition({ x, y }, menu, windowSize) {
  const left = x + menu.width > windowSize.width ? windowSize.width - menu.width - MENU_EDGE_MARGIN : x;
  const top = y + menu.height > windowSize.height ? windowSize.height - menu.height - MENU_EDGE_MARGIN : y;
  return { left, top };
}

/** The area of the part of `rect` inside `bounds` (both {left, top, right, bottom}); 0 when apart. */
export function visibleArea(rect, bounds) {
  const width = Math.min(rect.right, bounds.right) - Math.max(rect.left, bounds.left);
  const height = Math.min(rect.bottom, bounds.bottom) - Math.max(rect.top, bounds.top);
  return width > 0 && height > 0 ? width * height : 0;
}

/**
 * The item of `entries` ({item, rect}) with the largest visible area inside
 * `bounds`; the first on ties; null when none is visible.
 */
export function mostVisible(entries, bounds) {
  let best = null;
  let bestArea = 0;
  for (const { item, rect } of entries) {
    const area = visibleArea(rect, bounds);
    if (area > bestArea) {
      best = item;
      bestArea = area;
    }
  }
  return best;
}
