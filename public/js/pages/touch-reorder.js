// Reordering thumbnails by touch: a short touch is a tap (a selection
// click); a finger held over 200 ms that then moves more than 15 px
// vertically drags the thumbnail, with a floating copy following the
// finger and the insertion indicator showing where it will land.

import { insertionIndicator, paneNode, syncPreviewItems } from "./pane-state.js";
import { setDraggingPages } from "./pane-visibility.js";
import { reorderPages } from "./page-order.js";
import { hideIndicator, otherThumbnails, placeIndicator } from "./mouse-reorder.js";
import { clampScroll, touchAutoScrollStep, touchInsertionIndex } from "./reorder-math.js";
import { handlePreviewItemClick } from "./selection.js";

const TAP_TOLERANCE = 5;
const HOLD_MS = 200;
const DRAG_START_DISTANCE = 15;
const VIBRATION_MS = 30;
const GHOST_OFFSET = 40;
const GHOST_FADE_MS = 150;

let touch = null;

function createGhost(item, x, y) {
  const rect = item.getBoundingClientRect();
  const ghost = item.cloneNode(true);
  ghost.classList.add("preview-drag-ghost");
  ghost.classList.remove("dragging", "active", "selected");
  ghost.style.width = `${rect.width}px`;
  // A clone of a canvas is blank: draw the thumbnail into it.
  const source = item.querySelector("canvas");
  const copy = ghost.querySelector("canvas");
  if (source && copy) {
    copy.width = source.width;
    copy.height = source.height;
    copy.getContext("2d")?.drawImage(source, 0, 0);
  }
  document.body.appendChild(ghost);
  moveGhost(ghost, x, y);
  return ghost;
}

function moveGhost(ghost, x, y) {
  ghost.style.left = `${x - GHOST_OFFSET}px`;
  ghost.style.top = `${y - GHOST_OFFSET}px`;
}

function startDrag(item, point) {
  touch.dragging = true;
  item.classList.add("dragging", "touch-dragging");
  placeIndicator(null);
  navigator.vibrate?.(VIBRATION_MS);
  touch.ghost = createGhost(item, point.clientX, point.clientY);
  setDraggingPages(true);
}

function dragTo(point) {
  moveGhost(touch.ghost, point.clientX, point.clientY);
  const node = paneNode();
  const rect = node.getBoundingClientRect();
  const step = touchAutoScrollStep(point.clientY, rect.top, rect.bottom);
  if (step !== 0) node.scrollTop = clampScroll(node.scrollTop, step, node.scrollHeight - node.clientHeight);
  const others = otherThumbnails(touch.item);
  placeIndicator(others[touchInsertionIndex(point.clientY, others)]?.item ?? null);
}

function removeGhost(ghost) {
  if (!ghost) return;
  ghost.classList.add("leaving");
  setTimeout(() => ghost.remove(), GHOST_FADE_MS);
}

// Ends a drag; `drop` moves the thumbnail to the indicator first.
function endDrag(drop) {
  const { item, ghost } = touch;
  removeGhost(ghost);
  item.classList.remove("dragging", "touch-dragging");
  const indicator = insertionIndicator();
  if (drop && indicator && !indicator.hidden) paneNode().insertBefore(item, indicator);
  hideIndicator();
  if (drop) {
    syncPreviewItems();
    reorderPages();
  }
  setDraggingPages(false);
}

function onTouchStart(event, item) {
  if (event.touches.length !== 1 || event.target.closest?.(".delete-page-btn")) return;
  const point = event.touches[0];
  touch = { item, startX: point.clientX, startY: point.clientY, startedAt: Date.now(), moved: false, dragging: false };
}

function onTouchMove(event) {
  if (!touch) return;
  const point = event.touches[0];
  const dx = Math.abs(point.clientX - touch.startX);
  const dy = Math.abs(point.clientY - touch.startY);
  if (dx > TAP_TOLERANCE || dy > TAP_TOLERANCE) touch.moved = true;
  if (!touch.dragging && Date.now() - touch.startedAt > HOLD_MS && dy > DRAG_START_DISTANCE)
    startDrag(touch.item, point);
  if (!touch.dragging) return;
  event.preventDefault();
  dragTo(point);
}

function onTouchEnd(event) {
  if (!touch) return;
  const current = touch;
  if (current.dragging) endDrag(true);
  else if (!current.moved) {
    // The tap is the selection click; the emulated mouse click is suppressed.
    event.preventDefault();
    handlePreviewItemClick(current.item, event);
  }
  touch = null;
}

function onTouchCancel() {
  if (touch?.dragging) endDrag(false);
  touch = null;
}

/** Gives thumbnail `item` touch reordering. */
export function attachTouchReorder(item) {
  item.addEventListener("touchstart", (event) => onTouchStart(event, item), { passive: true });
  item.addEventListener("touchmove", onTouchMove, { passive: false });
  item.addEventListener("touchend", onTouchEnd);
  item.addEventListener("touchcancel", onTouchCancel);
}
