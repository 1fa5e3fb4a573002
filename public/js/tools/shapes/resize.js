// Resizing a shape by the handle inside its node, with the mouse or a
// finger: the node grows from its upper-left corner, never below its
// least size, and the record follows in base px.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { currentZoom, pageKeyOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { touchAsMouse, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { resizedShapeSize } from "./geometry.js";
import { SHAPE_HANDLE_CLASS } from "./node.js";
import { writeOwningStep } from "./owner-step.js";

function followPointer(node, record, start) {
  const type = node.dataset.shapeType ?? record.type;
  return (event) => {
    const zoom = currentZoom();
    const size = resizedShapeSize(type, start, event.clientX - start.x, event.clientY - start.y, zoom);
    node.style.width = `${size.width}px`;
    node.style.height = `${size.height}px`;
    record.width = size.width / zoom;
    record.height = size.height / zoom;
    record.endX = record.startX + record.width;
    record.endY = record.startY;
    if (node.deleteBtn) updateDeleteButtonPosition(node);
  };
}

function finish(node, record, pageNum) {
  markDocumentChanged();
  writeOwningStep(node, pageKeyOf(node) ?? pageNum, record, { width: record.width, height: record.height });
}

/**
 * Makes the handle inside shape `node` resize it: a press takes an undo
 * snapshot; moves set the node's width and height (see
 * `resizedShapeSize`) and the record's size and end point; the release
 * marks unsaved changes and writes size and style into an owning step.
 * Touch works the same way. Does nothing for a node without a handle.
 */
export function makeShapeResizable(node, record, pageNum) {
  const handle = node?.shapeHandle ?? node?.querySelector(`.${SHAPE_HANDLE_CLASS}`);
  if (!handle || handle.dataset.resizable === "true") return;
  handle.dataset.resizable = "true";
  const begin = (event, moveName, upName) => {
    if (event.button !== undefined && event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    takeUndoSnapshot();
    const start = { x: event.clientX, y: event.clientY, width: node.offsetWidth, height: node.offsetHeight };
    const follow = followPointer(node, record, start);
    const isTouch = moveName === "touchmove";
    const onMove = (moveEvent) => {
      if (isTouch) moveEvent.preventDefault();
      follow(isTouch ? touchAsMouse(moveEvent) : moveEvent);
    };
    const onUp = () => {
      document.removeEventListener(moveName, onMove);
      document.removeEventListener(upName, onUp);
      finish(node, record, pageNum);
    };
    document.addEventListener(moveName, onMove, isTouch ? { passive: false } : undefined);
    document.addEventListener(upName, onUp);
  };
  handle.addEventListener("mousedown", (event) => begin(event, "mousemove", "mouseup"));
  handle.addEventListener("touchstart", (event) => begin(touchAsMouse(event), "touchmove", "touchend"), {
    passive: false,
  });
}
