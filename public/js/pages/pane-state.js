// State of the thumbnail pane shared by its modules: the thumbnails in view
// order, the selection with its anchor, the last clicked thumbnail, where
// the keyboard focus area is, and whether the pane is pinned or a page
// drag runs. `previewItems` and `lastFocusArea` are re-bound, so the window
// sees them through live properties (see index.js).

import { queryAll, queryOrNull } from "../dom.js";

export const pane = {
  /** Thumbnails (`.preview-item`) in view order. */
  previewItems: [],
  /** Selected thumbnails. */
  selected: new Set(),
  anchor: null,
  lastClickedPreviewItem: null,
  /** "canvas" or "preview": the Delete key deletes pages only in the pane. */
  lastFocusArea: "canvas",
  previewPanePinned: false,
  isDraggingPages: false,
  /** A rebuilt pane makes the renders of older thumbnails give up. */
  renderGeneration: 0,
};

/** The pane node, or null. */
export function paneNode() {
  return document.getElementById("preview-pane");
}

/** The thumbnails as they stand in the pane, in order. */
export function thumbnailsInPane() {
  const node = paneNode();
  return node ? queryAll(".preview-item", HTMLElement, node) : [];
}

/** Makes `previewItems` follow the pane's order. */
export function syncPreviewItems() {
  pane.previewItems = thumbnailsInPane();
  return pane.previewItems;
}

/** Sets `previewItems` to `items` (an array of thumbnails); anything else empties it. */
export function setPreviewItems(items) {
  pane.previewItems = Array.isArray(items) ? items : [];
}

/** The thumbnail showing visible page `pageNum`, or null. */
export function thumbnailByVisible(pageNum) {
  return pane.previewItems.find((item) => Number(item.dataset.pageNum) === pageNum) ?? null;
}

/** The thumbnail of original page `original`, or null. */
export function thumbnailByOriginal(original) {
  return thumbnailsInPane().find((item) => Number(item.dataset.originalPage) === original) ?? null;
}

/** The pane's Add Page button, or null. */
export function addPageButton() {
  return paneNode()?.querySelector(".add-page-button") ?? null;
}

/** The insertion indicator of page drags, or null. */
export function insertionIndicator() {
  const node = paneNode();
  return node ? queryOrNull(".insertion-indicator", HTMLElement, node) : null;
}

/** Marks the selection on the thumbnails (`selected` class) from the state. */
export function paintSelection() {
  for (const item of thumbnailsInPane()) item.classList.toggle("selected", pane.selected.has(item));
}

/** Forgets the selection and its anchor. */
export function clearSelection() {
  pane.selected.clear();
  pane.anchor = null;
  paintSelection();
}

/** Drops a removed thumbnail from the list, the selection, the anchor and the last click. */
export function forgetThumbnail(item) {
  pane.previewItems = pane.previewItems.filter((entry) => entry !== item);
  pane.selected.delete(item);
  if (pane.anchor === item) pane.anchor = null;
  if (pane.lastClickedPreviewItem === item) pane.lastClickedPreviewItem = null;
}
