// The rotation handle: a round handle below the element that turns it
// about its centre, with the angle shown beside the handle meanwhile and
// stored in the record (degrees in [0, 360)) when the gesture ends.

import { getSelectedElement, markDocumentChanged } from "../elements/editor-state.js";
import { ROTATION_STORED_CLASSES } from "../elements/kinds.js";
import { findElementRecord, nodeAngle, pageBoxOf, takeUndoSnapshot } from "./element-dom.js";
import { normalizeAngle, pointerAngle, rotatedAngle } from "./geometry.js";
import { gesture } from "./gesture-state.js";
import { placeHandlesOf, setHandlesShown, touchAsMouse } from "./handles.js";

const INDICATOR_GAP = 10;
const INDICATOR_HALF_HEIGHT = 10;

function centreOnScreen(node) {
  const rect = node.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

function showIndicator(handle, angle) {
  const indicator = document.getElementById("rotation-indicator");
  if (!indicator) return;
  const rect = handle.getBoundingClientRect();
  indicator.textContent = `${Math.round(angle) % 360}°`;
  indicator.style.display = "block";
  indicator.style.position = "fixed";
  indicator.style.left = `${rect.right + INDICATOR_GAP}px`;
  indicator.style.top = `${rect.top + rect.height / 2 - INDICATOR_HALF_HEIGHT}px`;
}

function hideIndicator() {
  const indicator = document.getElementById("rotation-indicator");
  if (indicator) indicator.style.display = "none";
}

function hidePageResizeHandles(node) {
  for (const handle of pageBoxOf(node)?.querySelectorAll(".resize-handle") ?? []) handle.style.display = "none";
}

/** Stores the node's angle (read back from its transform) in its record, for kinds that keep one. */
export function storeRotation(node) {
  if (!ROTATION_STORED_CLASSES.some((name) => node.classList.contains(name))) return;
  const { record } = findElementRecord(node);
  if (record) record.rotation = normalizeAngle(nodeAngle(node));
  else console.warn("No record found for the element being rotated", node.dataset.elementId);
}

function startRotating(event, node, handle) {
  takeUndoSnapshot();
  const centre = centreOnScreen(node);
  const { record } = findElementRecord(node);
  gesture.isRotating = true;
  gesture.initialAngle = pointerAngle(centre, { x: event.clientX, y: event.clientY });
  gesture.initialRotation = Number(record?.rotation) || nodeAngle(node);
  hidePageResizeHandles(node);

  const onMove = (moveEvent) => {
    const point = moveEvent.touches ? touchAsMouse(moveEvent) : moveEvent;
    if (moveEvent.touches) moveEvent.preventDefault();
    const angle = rotatedAngle(
      gesture.initialRotation,
      gesture.initialAngle,
      pointerAngle(centre, { x: point.clientX, y: point.clientY }),
    );
    node.style.transform = `rotate(${angle}deg)`;
    placeHandlesOf(node);
    showIndicator(handle, angle);
  };
  const onUp = () => {
    for (const [type, listener] of listeners) document.removeEventListener(type, listener);
    hideIndicator();
    gesture.isRotating = false;
    setHandlesShown(node, getSelectedElement() === node);
    placeHandlesOf(node);
    storeRotation(node);
    markDocumentChanged();
  };
  /** @type {[string, (event: any) => void][]} */
  const listeners = [
    ["mousemove", onMove],
    ["mouseup", onUp],
    ["touchmove", onMove],
    ["touchend", onUp],
    ["touchcancel", onUp],
  ];
  for (const [type, listener] of listeners)
    document.addEventListener(type, listener, { passive: type !== "touchmove" });
}

/**
 * Creates the rotation handle of `node` as a sibling in its page box,
 * hidden until the node is selected, bound to the record found from the
 * node when the gesture ends (`pageNum` and `record` are accepted for the
 * callers' sake; the record is always looked up under the node's current
 * page, which a drag may have changed). Answers the handle.
 */
export function createRotationHandle(node) {
  node.rotationHandle?.remove();
  const handle = document.createElement("div");
  handle.className = "rotation-handle";
  handle.style.display = "none";
  const press = (event) => {
    if (event.button !== undefined && event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    startRotating(event, node, handle);
  };
  handle.addEventListener("mousedown", press);
  handle.addEventListener("touchstart", (event) => press(touchAsMouse(event)), { passive: false });
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(handle);
  node.rotationHandle = handle;
  return handle;
}
