// Building the thumbnail pane: one thumbnail per page in the document's
// order, the hidden insertion indicator and, last, the Add Page button.

import { deletePageDirectly } from "./delete-pages.js";
import { attachMouseReorder, installPaneDropHandlers } from "./mouse-reorder.js";
import { attachTouchReorder } from "./touch-reorder.js";
import {
  addPageButton,
  clearSelection,
  pane,
  paneNode,
  setPreviewItems,
  syncPreviewItems,
  thumbnailsInPane,
} from "./pane-state.js";
import { collapsePane, setPreviewPanePinned } from "./pane-visibility.js";
import { currentPageNumber, handlePreviewItemClick, setActiveThumbnail } from "./selection.js";
import { openAddPageDialog } from "./add-page-dialog.js";
import { renderThumbnail, drawPlaceholder } from "./thumbnail-render.js";
import { resetThumbnailRendering, scheduleThumbnailRenders } from "./thumbnail-queue.js";

const DELETE_LABEL = "Delete page";

function deleteButtonFor(item) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "delete-page-btn";
  button.textContent = "×";
  button.title = DELETE_LABEL;
  button.setAttribute("aria-label", DELETE_LABEL);
  // The press must neither start a drag nor count as a selection click.
  button.addEventListener("mousedown", (event) => event.stopPropagation());
  button.addEventListener("click", (event) => {
    event.stopPropagation();
    event.preventDefault();
    deletePageDirectly(Number(item.dataset.pageNum), { keepPreviewFocus: true });
  });
  return button;
}

/**
 * A wired thumbnail (not yet in the pane) of original page `original`
 * shown at visible position `visible`, with the placeholder canvas, its
 * label and its delete button; a click selects it, and it can be dragged
 * by mouse or touch.
 */
export function createPreviewItem(original, visible) {
  const item = document.createElement("div");
  item.className = "preview-item";
  item.draggable = true;
  item.dataset.pageNum = String(visible);
  item.dataset.originalPage = String(original);
  const canvas = document.createElement("canvas");
  drawPlaceholder(canvas);
  const label = document.createElement("span");
  label.className = "preview-page-number";
  label.textContent = String(visible);
  item.append(canvas, label, deleteButtonFor(item));
  item.addEventListener("click", (event) => handlePreviewItemClick(item, event));
  attachMouseReorder(item);
  attachTouchReorder(item);
  return item;
}

function createIndicator() {
  const indicator = document.createElement("div");
  indicator.className = "insertion-indicator";
  indicator.hidden = true;
  return indicator;
}

function createAddPageButton() {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "add-page-button";
  const plus = document.createElement("span");
  plus.className = "add-page-plus";
  plus.setAttribute("aria-hidden", "true");
  plus.textContent = "+";
  const text = document.createElement("span");
  text.textContent = "Add Page";
  button.append(plus, text);
  button.addEventListener("click", openAddPageDialog);
  return button;
}

/** Empties the pane and its state; thumbnail renders still running give up. */
export function emptyPreviewPane() {
  pane.renderGeneration += 1;
  resetThumbnailRendering();
  paneNode()?.replaceChildren();
  setPreviewItems([]);
  clearSelection();
  pane.lastClickedPreviewItem = null;
  pane.isDraggingPages = false;
}

/**
 * Rebuilds the pane for the loaded document `pdf` (a library document):
 * a thumbnail per page, numbered by its page number, rendered in the
 * background. The pane collapses and unpins; the current page's thumbnail
 * becomes active without scrolling the pane.
 */
export function createPreviewThumbnails(pdf) {
  const node = paneNode();
  if (!node || !pdf) return;
  emptyPreviewPane();
  setPreviewPanePinned(false);
  collapsePane();
  node.appendChild(createIndicator());
  for (let original = 1; original <= pdf.numPages; original++) node.appendChild(createPreviewItem(original, original));
  installPaneDropHandlers(node);
  node.appendChild(createAddPageButton());
  const items = syncPreviewItems();
  const current = Math.min(Math.max(1, currentPageNumber()), Math.max(1, items.length));
  setActiveThumbnail(current, { scrollPreview: false });
  scheduleThumbnailRenders(pdf, items);
}

/** Puts `item` before the first thumbnail whose place in `targetOrder` (original numbers) is later, else last. */
function insertByTargetOrder(item, targetOrder) {
  const rank = (node) => targetOrder.indexOf(Number(node.dataset.originalPage));
  const own = rank(item);
  const later = thumbnailsInPane().find((other) => other !== item && own !== -1 && rank(other) > own);
  paneNode().insertBefore(item, later ?? addPageButton());
}

/**
 * Re-creates the thumbnail of original page `original` of `pdf` (a library
 * document of the loaded bytes; undo brings back a deleted page with it):
 * placed by its rank in `targetOrder` (original numbers in view order),
 * entered into `previewItems` and rendered at its stored rotation.
 * Answers the thumbnail; the render runs on without being awaited.
 */
export function createPreviewForPage(pdf, original, targetOrder = []) {
  const item = createPreviewItem(original, targetOrder.indexOf(original) + 1 || thumbnailsInPane().length + 1);
  insertByTargetOrder(item, targetOrder);
  syncPreviewItems();
  const generation = pane.renderGeneration;
  renderThumbnail(pdf, original, item.querySelector("canvas"), {
    isStale: () => generation !== pane.renderGeneration || !item.isConnected,
  }).catch((error) => console.error(`[Preview] Failed to render page ${original}`, error));
  return item;
}
