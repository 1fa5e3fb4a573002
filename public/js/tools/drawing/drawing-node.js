// A saved stroke on its page: the picture of class `drawing-element` at
// its box (grown by the margin), taking the pointer, with its delete
// button, resize handles, dragging, hover and rotation handle.

import { elementMaps } from "../../elements/element-maps.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import {
  createDeleteButton,
  setupHoverEvents,
  updateDeleteButtonPosition,
  updateHandles,
} from "../../interaction/handles.js";
import { createResizeHandles } from "../../interaction/resize.js";
import { createRotationHandle } from "../../interaction/rotate.js";
import { hooks } from "../../wiring/hooks.js";
import { drawingGeometry } from "../../view/element-geometry.js";
import { strokePicture } from "./strokes.js";

/** The node's box in screen px at `zoom`: the record's box (else the points'), grown by the margin. */
export function drawingBox(record, zoom) {
  return drawingGeometry(record, zoom);
}

function attach(node, pageBox, pageNum) {
  pageBox.appendChild(node);
  const button = createDeleteButton();
  pageBox.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps.drawings, pageNum);
  createResizeHandles(node);
  makeElementDraggable(node);
  setupHoverEvents(node, button);
  createRotationHandle(node);
  updateHandles(node);
  updateDeleteButtonPosition(node);
}

/**
 * Shows `record`'s stroke on `pageBox` (original page `pageNum`) as a
 * drawing element, appended with its companions once its picture has
 * loaded and while `isCurrent()` holds. Answers a promise of the node
 * (null when dropped). A record of fewer than two points shows nothing.
 */
export async function renderDrawing(record, pageBox, pageNum, { zoom = 1, isCurrent = () => true } = {}) {
  if (!Array.isArray(record?.paths) || record.paths.length < 2) return null;
  const node = document.createElement("img");
  node.className = "drawing-element";
  node.alt = "";
  node.draggable = false;
  node.dataset.elementId = String(record.id);
  const box = drawingBox(record, zoom);
  Object.assign(node.style, {
    left: `${box.left}px`,
    top: `${box.top}px`,
    width: `${box.width}px`,
    height: `${box.height}px`,
    pointerEvents: "auto",
  });
  if (Number(record.rotation)) node.style.transform = `rotate(${record.rotation}deg)`;
  const loaded = new Promise((resolve, reject) => {
    node.onload = resolve;
    node.onerror = () => reject(new Error("The drawing's picture could not be made."));
  });
  node.src = strokePicture(record);
  await loaded;
  if (!isCurrent() || !pageBox.isConnected) return null;
  attach(node, pageBox, pageNum);
  return node;
}
