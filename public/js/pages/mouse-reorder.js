// Reordering thumbnails by mouse: the thumbnail is dragged (HTML drag and
// drop carrying its visible number), the insertion indicator shows where
// it will land, the pane scrolls near its edges, and on drop the thumbnail
// moves there; the page boxes follow when the drag ends.

import {
  addPageButton,
  insertionIndicator,
  pane,
  paneNode,
  syncPreviewItems,
  thumbnailByVisible,
} from "./pane-state.js";
import { setDraggingPages } from "./pane-visibility.js";
import { numberThumbnails, reorderPages } from "./page-order.js";
import { INDICATOR_MOVE_THRESHOLD, clampScroll, mouseAutoScrollSpeed, mouseInsertionIndex } from "./reorder-math.js";

const DRAG_TYPE = "text/plain";
const drag = { item: null, lastIndicatorY: null, pointerY: null, frame: 0 };
let installedDropHandlers = null;

/** Shows the indicator before `before` (a thumbnail, or null for the end, ahead of the Add Page button). */
export function placeIndicator(before) {
  const indicator = insertionIndicator();
  if (!indicator) return;
  indicator.hidden = false;
  paneNode().insertBefore(indicator, before ?? addPageButton());
}

/** Hides the indicator. */
export function hideIndicator() {
  const indicator = insertionIndicator();
  if (indicator) indicator.hidden = true;
}

/** The thumbnails other than `dragged`, in view order, with their on-screen rectangles. */
export function otherThumbnails(dragged) {
  return pane.previewItems
    .filter((item) => item !== dragged)
    .map((item) => {
      const { top, bottom } = item.getBoundingClientRect();
      return { item, top, bottom };
    });
}

function updateIndicator(pointerY) {
  if (drag.lastIndicatorY !== null && Math.abs(pointerY - drag.lastIndicatorY) <= INDICATOR_MOVE_THRESHOLD) return;
  drag.lastIndicatorY = pointerY;
  const others = otherThumbnails(drag.item);
  const index = mouseInsertionIndex(pointerY, others);
  placeIndicator(others[index]?.item ?? null);
}

function stopAutoScroll() {
  if (drag.frame) cancelAnimationFrame(drag.frame);
  drag.frame = 0;
}

// One scroll step per animation frame while the pointer stays in a zone.
function autoScrollFrame() {
  drag.frame = 0;
  const node = paneNode();
  if (!node || drag.pointerY === null) return;
  const rect = node.getBoundingClientRect();
  const speed = mouseAutoScrollSpeed(drag.pointerY, rect.top, rect.bottom);
  if (speed === 0) return;
  node.scrollTop = clampScroll(node.scrollTop, speed, node.scrollHeight - node.clientHeight);
  drag.frame = requestAnimationFrame(autoScrollFrame);
}

function onDragOver(event) {
  if (!drag.item) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
  drag.pointerY = event.clientY;
  updateIndicator(event.clientY);
  if (!drag.frame) drag.frame = requestAnimationFrame(autoScrollFrame);
}

function onDrop(event) {
  if (!drag.item) return;
  event.preventDefault();
  const carried = Number(event.dataTransfer?.getData(DRAG_TYPE));
  const item = thumbnailByVisible(carried) ?? drag.item;
  const indicator = insertionIndicator();
  if (indicator && !indicator.hidden) paneNode().insertBefore(item, indicator);
  syncPreviewItems();
  numberThumbnails();
  stopAutoScroll();
  hideIndicator();
}

function onDragStart(event, item) {
  if (event.target.closest?.(".delete-page-btn")) {
    event.preventDefault();
    return;
  }
  drag.item = item;
  drag.lastIndicatorY = null;
  event.dataTransfer?.setData(DRAG_TYPE, item.dataset.pageNum);
  if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
  item.classList.add("dragging");
  placeIndicator(item.nextElementSibling?.classList.contains("preview-item") ? item.nextElementSibling : null);
  setDraggingPages(true);
}

function onDragEnd(item) {
  item.classList.remove("dragging");
  stopAutoScroll();
  hideIndicator();
  drag.item = null;
  drag.pointerY = null;
  reorderPages();
  setDraggingPages(false);
}

/** Makes thumbnail `item` draggable by mouse. */
export function attachMouseReorder(item) {
  item.addEventListener("dragstart", (event) => onDragStart(event, item));
  item.addEventListener("dragend", () => onDragEnd(item));
}

/** Installs the pane's drag-over and drop handlers, replacing those of the previous build. */
export function installPaneDropHandlers(node) {
  if (installedDropHandlers) {
    installedDropHandlers.node.removeEventListener("dragover", onDragOver);
    installedDropHandlers.node.removeEventListener("drop", onDrop);
  }
  node.addEventListener("dragover", onDragOver);
  node.addEventListener("drop", onDrop);
  installedDropHandlers = { node };
}
