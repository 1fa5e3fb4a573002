// The current page: the page box with the largest visible area becomes
// current (and its thumbnail active) as the user scrolls; a jump to a page
// makes it current at once and keeps the tracking quiet for a moment.

import { getCurrentPageNum, isJumpUnderWay, markJump, setCurrentPageNum } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { relayPageImages } from "./element-scaling.js";
import { isNarrowLayout, pageArea, pageBoxByNumber, pageBoxes, windowRect } from "./page-area.js";
import { intersectRects, mostVisibleIndex } from "./visible-area.js";
import { queryAll } from "../dom.js";

const VISIBILITY_THRESHOLDS = [0, 0.25, 0.5, 0.75, 1];

let tracker = null;

/**
 * The page box with the largest visible area inside `container` (the page
 * area by default) clipped to the window; the first of equal areas wins.
 * Answers {page, pageRect, visibleRect, area} (client coordinates;
 * `visibleRect` has left, top, right, bottom, width and height), or null
 * when no page is visible.
 */
export function getMostVisibleEditorPage(container = pageArea()) {
  if (!container) return null;
  const viewport = intersectRects(container.getBoundingClientRect(), windowRect());
  if (!viewport) return null;
  const boxes = queryAll(".page", HTMLElement, container);
  const rects = boxes.map((box) => box.getBoundingClientRect());
  const best = mostVisibleIndex(rects, viewport);
  if (!best) return null;
  return { page: boxes[best.index], pageRect: rects[best.index], visibleRect: best.visibleRect, area: best.area };
}

function makeCurrent(pageNum) {
  setCurrentPageNum(pageNum);
  hooks.setActiveThumbnail(pageNum);
}

function onVisibilityChange() {
  if (isJumpUnderWay()) return;
  const best = getMostVisibleEditorPage();
  const pageNum = Number(best?.page.dataset.pageNum);
  if (Number.isInteger(pageNum) && pageNum !== getCurrentPageNum()) makeCurrent(pageNum);
}

/**
 * (Re)starts the current-page tracking over every page box: the previous
 * tracker is disconnected; the page area (the window's viewport in the
 * narrow layout) is the root.
 */
export function observePageVisibility() {
  tracker?.disconnect();
  tracker = null;
  if (typeof IntersectionObserver !== "function") return;
  const root = isNarrowLayout() ? null : pageArea();
  tracker = new IntersectionObserver(onVisibilityChange, { root, threshold: VISIBILITY_THRESHOLDS });
  for (const box of pageBoxes()) tracker.observe(box);
}

/**
 * Jumps to visible page `pageNum`: makes it current and its thumbnail
 * active, scrolls the page area instantly to it (to the very top for page
 * 1) and re-lays its picture nodes. Nothing happens when no page box shows
 * that number.
 */
export function scrollToPage(pageNum) {
  const box = pageBoxByNumber(pageNum);
  if (!box) return;
  markJump();
  makeCurrent(Number(box.dataset.pageNum));
  const area = pageArea();
  if (isNarrowLayout()) {
    const top = Number(pageNum) === 1 ? 0 : box.getBoundingClientRect().top + window.scrollY;
    window.scrollTo({ top, behavior: "instant" });
  } else if (area) {
    area.scrollTo({ top: Number(pageNum) === 1 ? 0 : box.offsetTop, left: area.scrollLeft, behavior: "instant" });
  }
  relayPageImages(box);
}
