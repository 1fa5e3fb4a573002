// Putting a shape node on a page and keeping its record in step with it:
// the node builder's `renderShape`, and the wiring every shape node gets
// (drag, resize handle, delete button, hover, and the record following
// every change of the node's style).

import { elementMaps } from "../../elements/element-maps.js";
import { SHAPE_DEFAULT_COLOR } from "../../elements/records.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import { currentZoom, pageBoxOf } from "../../interaction/element-dom.js";
import { createDeleteButton, setupHoverEvents, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { setShapeLineEnds } from "../../interaction/write-back.js";
import { hooks } from "../../wiring/hooks.js";
import { createShapeNode } from "./node.js";
import { makeShapeResizable } from "./resize.js";

const styleValue = (value) => {
  const number = Number.parseFloat(value);
  return Number.isFinite(number) ? number : null;
};

/**
 * Sets `record`'s box from `node`'s style ÷ the zoom in force (a missing
 * style value keeps the record's own) and its line ends from the box.
 */
export function recordFromShapeNode(node, record) {
  const zoom = currentZoom();
  const { left, top, width, height } = node.style;
  record.x = (styleValue(left) ?? record.x * zoom) / zoom;
  record.y = (styleValue(top) ?? record.y * zoom) / zoom;
  record.width = (styleValue(width) ?? record.width * zoom) / zoom;
  record.height = (styleValue(height) ?? record.height * zoom) / zoom;
  setShapeLineEnds(record);
}

// Every change of the node's style (a drag, a resize, a zoom) moves the record with it.
function followNode(node, record) {
  if (typeof MutationObserver !== "function") return;
  const observer = new MutationObserver(() => recordFromShapeNode(node, record));
  observer.observe(node, { attributes: true, attributeFilter: ["style"] });
  node.shapeObserver = observer;
}

/**
 * Wires shape `node` (attached to its page box) for `record` on page
 * `pageNum`: draggable (a press selects it), its handle resizes it, a
 * delete button bound to "shapes", hover, and the record follows the node.
 */
export function wireShapeNode(node, record, pageNum) {
  makeElementDraggable(node);
  makeShapeResizable(node, record, pageNum);
  const button = createDeleteButton();
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps.shapes, pageNum);
  setupHoverEvents(node, node.deleteBtn);
  updateDeleteButtonPosition(node);
  followNode(node, record);
}

/**
 * Builds the node of shape `record` on `pageBox` (original page
 * `pageNum`), owned by automation step `ownerId` when given: the record's
 * colours and switches, the handle in the legacy `color` or "#3498db".
 * Answers the node.
 */
export function renderShape(record, pageBox, pageNum, ownerId = record?.automationStepId ?? null) {
  const node = createShapeNode(record, { handleColor: record.color ?? SHAPE_DEFAULT_COLOR, ownerId });
  pageBox.appendChild(node);
  wireShapeNode(node, record, pageNum);
  return node;
}
