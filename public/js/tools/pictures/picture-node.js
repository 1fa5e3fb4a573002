// Picture-like element nodes (signatures, pictures, drawings): an image
// node placed in screen px, and the companions every one of them gets once
// it is on its page box: dragging, a delete button bound to its map, a
// rotation handle and the six resize handles.

import { elementMaps } from "../../elements/element-maps.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import { pageBoxOf } from "../../interaction/element-dom.js";
import {
  createDeleteButton,
  setupHoverEvents,
  updateDeleteButtonPosition,
  updateHandles,
} from "../../interaction/handles.js";
import { createResizeHandles } from "../../interaction/resize.js";
import { createRotationHandle } from "../../interaction/rotate.js";
import { hooks } from "../../wiring/hooks.js";

const px = (value) => `${value}px`;

/**
 * An image node of class `className` for `record` showing `src`, at
 * `box` {left, top, width, height?} in screen px (no height: the picture's
 * own aspect). Answers the node; not yet attached.
 */
export function createPictureNode(className, record, src, box) {
  const node = document.createElement("img");
  node.className = className;
  node.alt = "";
  node.draggable = false;
  node.dataset.elementId = String(record.id);
  if (record.automationStepId) node.dataset.automationStepId = record.automationStepId;
  Object.assign(node.style, { left: px(box.left), top: px(box.top), width: px(box.width) });
  if (box.height !== undefined) node.style.height = px(box.height);
  if (Number(record.rotation)) node.style.transform = `rotate(${record.rotation}deg)`;
  node.src = src;
  return node;
}

/** Resolves once `node` has loaded its picture; rejects when it cannot be decoded. */
export function pictureLoaded(node) {
  if (node.complete && node.naturalWidth > 0) return Promise.resolve(node);
  return new Promise((resolve, reject) => {
    node.addEventListener("load", () => resolve(node), { once: true });
    node.addEventListener("error", () => reject(new Error("The picture could not be decoded.")), { once: true });
  });
}

/** Gives `node` (attached to its page box) its delete button, bound to map `mapName` under `pageNum`. */
export function addPictureDeleteButton(node, mapName, pageNum) {
  node.deleteBtn?.remove();
  const button = createDeleteButton();
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps[mapName], pageNum);
  setupHoverEvents(node, button);
  updateDeleteButtonPosition(node);
  return button;
}

/** Dragging, delete button, rotation handle and resize handles of a picture node on its page box. */
export function attachPictureCompanions(node, mapName, pageNum, { rotation = true } = {}) {
  makeElementDraggable(node);
  addPictureDeleteButton(node, mapName, pageNum);
  if (rotation) createRotationHandle(node);
  createResizeHandles(node);
  updateHandles(node);
}
