// The frame every resize gesture shares: from the handle's press to the
// next release it follows the pointer on the document, keeps the body
// class `resizing-element`, stops the node taking pointer events, shows
// the guides and takes one undo snapshot at the start.

import { markDocumentChanged } from "../elements/editor-state.js";
import { takeUndoSnapshot } from "./element-dom.js";
import { gesture } from "./gesture-state.js";
import { clearAlignmentGuides, showAlignmentGuides } from "./guides.js";
import { touchAsMouse } from "./handles.js";

const RESIZING_CLASS = "resizing-element";

/**
 * Runs one resize of `node` from handle `handleName`, pressed by `event`.
 * `kind.start(node)` answers the start state; `kind.move(node, state,
 * dx, dy, handleName)` applies the pointer travel; `kind.stop(node,
 * state)` writes the record. Unsaved changes are marked at the end.
 */
export function runResizeGesture(node, handleName, event, kind) {
  takeUndoSnapshot();
  Object.assign(gesture, { isResizing: true, resizeHandle: handleName, resizeElement: node });
  document.body.classList.add(RESIZING_CLASS);
  const startX = event.clientX;
  const startY = event.clientY;
  const state = kind.start(node);
  const pointerEvents = node.style.pointerEvents;
  node.style.pointerEvents = "none";

  const onMove = (moveEvent) => {
    const point = moveEvent.touches ? touchAsMouse(moveEvent) : moveEvent;
    if (moveEvent.touches) moveEvent.preventDefault();
    kind.move(node, state, point.clientX - startX, point.clientY - startY, handleName);
    showAlignmentGuides(node);
  };
  const onUp = () => {
    document.removeEventListener("mousemove", onMove);
    document.removeEventListener("mouseup", onUp);
    document.removeEventListener("touchmove", onMove);
    document.removeEventListener("touchend", onUp);
    document.removeEventListener("touchcancel", onUp);
    node.style.pointerEvents = pointerEvents;
    document.body.classList.remove(RESIZING_CLASS);
    clearAlignmentGuides();
    kind.stop(node, state);
    Object.assign(gesture, { isResizing: false, resizeHandle: null, resizeElement: null });
    markDocumentChanged();
  };
  document.addEventListener("mousemove", onMove);
  document.addEventListener("mouseup", onUp);
  document.addEventListener("touchmove", onMove, { passive: false });
  document.addEventListener("touchend", onUp);
  document.addEventListener("touchcancel", onUp);
}
