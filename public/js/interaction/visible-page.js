// The page box the user mostly sees: the largest visible area of a page
// box inside the page area's on-screen box clipped to the window.

/** The area of `rect` {left, top, right, bottom} inside `clip`; 0 when they do not meet. */
export function visibleArea(rect, clip) {
  const width = Math.min(rect.right, clip.right) - Math.max(rect.left, clip.left);
  const height = Math.min(rect.bottom, clip.bottom) - Math.max(rect.top, clip.top);
  return width > 0 && height > 0 ? width * height : 0;
}

/** The index of the rectangle with the largest positive visible area (the first of equals), else −1. */
export function mostVisibleIndex(rects, clip) {
  let best = -1;
  let bestArea = 0;
  rects.forEach((rect, index) => {
    const area = visibleArea(rect, clip);
    if (area > bestArea) {
      best = index;
      bestArea = area;
    }
  });
  return best;
}

/**
 * {page, visibleRect} of the most visible page box in `#pdf-container`
 * (`visibleRect` is its on-screen part {left, top, width, height}), or
 * null when no page is visible.
 */
export function mostVisibleEditorPage() {
  const area = document.getElementById("pdf-container");
  if (!area) return null;
  const areaRect = area.getBoundingClientRect();
  const clip = {
    left: Math.max(areaRect.left, 0), top: Math.max(areaRect.top, 0),
    right: Math.min(areaRect.right, window.innerWidth), bottom: Math.min(areaRect.bottom, window.innerHeight),
  };
  const pages = [...area.querySelectorAll(".page")];
  const rects = pages.map((page) => page.getBoundingClientRect());
  const index = mostVisibleIndex(rects, clip);
  if (index < 0) return null;
  const rect = rects[index];
  const left = Math.max(rect.left, clip.left);
  const top = Math.max(rect.top, clip.top);
  const visibleRect = {
    left, top, width: Math.min(rect.right, clip.right) - left, height: Math.min(rect.bottom, clip.bottom) - top,
  };
  return { page: pages[index], visibleRect };
}
