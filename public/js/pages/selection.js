// The active thumbnail (the current page) and the selection of thumbnails
// by click, Shift-click and Ctrl/Cmd-click. A press in the page area moves
// the focus back to the pages and clears the selection.

import { getCurrentPageNum, setCurrentPageNum } from "../state/view-state.js";
import { scrollToPage } from "../view/current-page.js";
import { clearSelection, paintSelection, pane, paneNode, thumbnailByVisible } from "./pane-state.js";
import { setPreviewPanePinned } from "./pane-visibility.js";
import { selectionAfterClick } from "./selection-math.js";

const SCROLL_MARGIN = 10;

/** The current page (visible number), 1 when none is set. */
export function currentPageNumber() {
  return getCurrentPageNum();
}

/** Makes visible page `pageNum` the current page. */
export function setCurrentPageNumber(pageNum) {
  setCurrentPageNum(pageNum);
}

// Scrolls the pane so that `item` shows with a 10 px margin.
function scrollIntoPane(item, behavior) {
  const node = paneNode();
  if (!node) return;
  const paneRect = node.getBoundingClientRect();
  const rect = item.getBoundingClientRect();
  let delta = 0;
  if (rect.bottom > paneRect.bottom) delta = rect.bottom - paneRect.bottom + SCROLL_MARGIN;
  else if (rect.top < paneRect.top) delta = rect.top - paneRect.top - SCROLL_MARGIN;
  if (delta !== 0) node.scrollBy({ top: delta, behavior });
}

/**
 * Marks the thumbnail of visible page `pageNum` active (every other loses
 * the mark) and makes `pageNum` the current page; unless `scrollPreview`
 * is false, scrolls the pane to show it (`scrollBehavior`, default smooth).
 */
export function setActiveThumbnail(pageNum, { scrollPreview = true, scrollBehavior = "smooth" } = {}) {
  const active = thumbnailByVisible(pageNum);
  for (const item of pane.previewItems) item.classList.toggle("active", item === active);
  setCurrentPageNumber(pageNum);
  if (active && scrollPreview) scrollIntoPane(active, scrollBehavior);
}

/** Selects only `item` and makes it the anchor. */
export function selectPreviewItem(item) {
  pane.selected = new Set(item ? [item] : []);
  pane.anchor = item ?? null;
  paintSelection();
}

/**
 * Selects the thumbnail of visible page `pageNum` alone and jumps to the
 * page. With `keepPreviewFocus` the focus area stays in the pane, which is
 * pinned open. Answers the thumbnail, or null when there is none.
 */
export function selectPreviewPageByNum(pageNum, { keepPreviewFocus = false } = {}) {
  const item = thumbnailByVisible(pageNum);
  if (!item) return null;
  selectPreviewItem(item);
  if (keepPreviewFocus) {
    pane.lastClickedPreviewItem = item;
    pane.lastFocusArea = "preview";
    setPreviewPanePinned(true);
  }
  scrollToPage(pageNum);
  return item;
}

/**
 * A click on thumbnail `item`: plain, Shift (range from the anchor) or
 * Ctrl/Cmd (toggle), as `event` tells. The pane takes the focus area and
 * stays pinned open, and the page area jumps to the clicked page.
 */
export function handlePreviewItemClick(item, event = {}) {
  const items = pane.previewItems;
  const clicked = items.indexOf(item);
  if (clicked === -1) return;
  const positions = new Set([...pane.selected].map((entry) => items.indexOf(entry)).filter((index) => index !== -1));
  const next = selectionAfterClick({
    selected: positions,
    anchor: pane.anchor ? items.indexOf(pane.anchor) : null,
    clicked,
    shift: event.shiftKey === true,
    toggle: event.ctrlKey === true || event.metaKey === true,
  });
  pane.selected = new Set([...next.selected].map((index) => items[index]));
  pane.anchor = next.anchor === null || next.anchor === -1 ? null : items[next.anchor];
  paintSelection();
  pane.lastClickedPreviewItem = item;
  pane.lastFocusArea = "preview";
  setPreviewPanePinned(true);
  scrollToPage(Number(item.dataset.pageNum));
}

/** The focus area moves to the pages: the last click, the anchor and the selection are forgotten and the pane unpins. */
export function focusPageArea() {
  pane.lastFocusArea = "canvas";
  pane.lastClickedPreviewItem = null;
  clearSelection();
  setPreviewPanePinned(false);
}

/** Moves the focus area to the pages on every mouse press in the page area. */
export function bindPageAreaFocus() {
  document.getElementById("pdf-container")?.addEventListener("mousedown", focusPageArea, true);
}
