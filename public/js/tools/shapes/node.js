// The node of a shape: a box of class `pdf-shape draggable-element` at the
// record's geometry × zoom. Rectangles and circles show a border of the
// stroke in the border colour and the fill as background; lines and
// arrows are a bar of the stroke's height in the border colour, the arrow
// with a triangular head past its right end. One resize handle sits
// inside the node at its lower right.

import { shapeBorderColor, SHAPE_DEFAULT_COLOR } from "../../elements/records.js";
import { currentZoom } from "../../interaction/element-dom.js";
import { shapeGeometry, SHAPE_DEFAULT_STROKE } from "../../view/element-geometry.js";
import { isLineShape } from "./geometry.js";

export const SHAPE_CLASS = "pdf-shape";
export const SHAPE_HANDLE_CLASS = "shape-resize-handle";
export const ARROW_HEAD_CLASS = "shape-arrow-head";
const STACKING = "10";
// The handle's distance beyond the lower-right corner while no border is drawn (px).
const HANDLE_OFFSET = 5;
// The arrow head: length, height, and how far its box lies past the right end and above the top (× zoom).
const HEAD = Object.freeze({ length: 10, height: 12, beyondEnd: 8, aboveTop: 5 });

/**
 * The style a record asks for, with the readers' defaults: {borderColor
 * (the legacy `color`, then "#3498db"), fillColor ("#3498db"), hasBorder
 * (unless false), hasFill (only when true), strokeWidth (2)}.
 */
export function shapeStyleOf(record) {
  const stroke = Number(record.strokeWidth);
  return {
    borderColor: shapeBorderColor(record) ?? SHAPE_DEFAULT_COLOR,
    fillColor: record.fillColor ?? SHAPE_DEFAULT_COLOR,
    hasBorder: record.hasBorder !== false,
    hasFill: record.hasFill === true,
    strokeWidth: Number.isFinite(stroke) && stroke > 0 ? stroke : SHAPE_DEFAULT_STROKE,
  };
}

function arrowHead(node) {
  let head = node.querySelector(`.${ARROW_HEAD_CLASS}`);
  if (!head) {
    head = document.createElement("div");
    head.className = ARROW_HEAD_CLASS;
    node.appendChild(head);
  }
  return head;
}

function styleArrowHead(head, color, zoom) {
  const half = (HEAD.height / 2) * zoom;
  Object.assign(head.style, {
    position: "absolute",
    width: "0",
    height: "0",
    right: `${-HEAD.beyondEnd * zoom}px`,
    top: `${-HEAD.aboveTop * zoom}px`,
    borderLeft: `${HEAD.length * zoom}px solid ${color}`,
    borderTop: `${half}px solid transparent`,
    borderBottom: `${half}px solid transparent`,
    pointerEvents: "none",
  });
}

// The look of the node's body (not its place): border, background, corners, bar height, arrow head.
function styleBody(node, record, type, zoom) {
  const style = shapeStyleOf(record);
  const stroke = style.strokeWidth * zoom;
  if (isLineShape(type)) {
    Object.assign(node.style, { border: "none", backgroundColor: style.borderColor, height: `${stroke}px` });
    if (type === "arrow") styleArrowHead(arrowHead(node), style.borderColor, zoom);
    return style;
  }
  Object.assign(node.style, {
    border: style.hasBorder ? `${stroke}px solid ${style.borderColor}` : "none",
    backgroundColor: style.hasFill ? style.fillColor : "transparent",
    borderRadius: type === "circle" ? "50%" : "",
  });
  return style;
}

/**
 * Gives `node` the look and place of `record` as a shape of `type` at the
 * current zoom: geometry × zoom, border-box sizing, move cursor, stacking
 * 10, and the body of its type (see the module's header).
 */
export function applyShapeStyles(node, record, type = record.type) {
  const zoom = currentZoom();
  const { left, top, width, height } = shapeGeometry({ ...record, type }, zoom);
  Object.assign(node.style, {
    position: "absolute",
    left: `${left}px`,
    top: `${top}px`,
    width: `${width}px`,
    height: `${height}px`,
    boxSizing: "border-box",
    cursor: "move",
    zIndex: STACKING,
  });
  styleBody(node, record, type, zoom);
}

/** The resize handle of a shape: 10 × 10, 5 px beyond the lower-right corner, in `color` with a white rim. */
export function createShapeHandle(color) {
  const handle = document.createElement("div");
  handle.className = SHAPE_HANDLE_CLASS;
  Object.assign(handle.style, {
    position: "absolute",
    width: "10px",
    height: "10px",
    right: `${-HANDLE_OFFSET}px`,
    bottom: `${-HANDLE_OFFSET}px`,
    boxSizing: "border-box",
    backgroundColor: color,
    border: "1px solid #ffffff",
    cursor: "se-resize",
  });
  return handle;
}

/**
 * A shape node for `record` (type from the record), with its handle (in
 * `handleColor`), not attached. `data-element-id`, `data-shape-type` and,
 * for an owned shape, `data-automation-step-id` are set.
 * @param {any} record
 * @param {{handleColor?: string, ownerId?: string | null}} [options]
 */
export function createShapeNode(record, { handleColor, ownerId = null } = {}) {
  const node = document.createElement("div");
  node.className = `${SHAPE_CLASS} draggable-element`;
  node.dataset.elementId = String(record.id);
  node.dataset.shapeType = String(record.type);
  if (ownerId != null) node.dataset.automationStepId = String(ownerId);
  applyShapeStyles(node, record, record.type);
  const handle = createShapeHandle(handleColor ?? shapeStyleOf(record).borderColor);
  node.appendChild(handle);
  /** @type {any} */ (node).shapeHandle = handle;
  return node;
}

/**
 * Restyles `node` from `record` without moving it: its body as in
 * `applyShapeStyles`, the handle in the border colour and, while the
 * border shows, stroke × zoom + 2 px beyond the corner (5 px otherwise).
 */
export function updateShapeVisualStyles(node, record) {
  const zoom = currentZoom();
  const type = node.dataset.shapeType ?? record.type;
  const style = styleBody(node, record, type, zoom);
  const handle = node.shapeHandle ?? node.querySelector(`.${SHAPE_HANDLE_CLASS}`);
  if (!handle) return;
  const offset = style.hasBorder ? style.strokeWidth * zoom + 2 : HANDLE_OFFSET;
  Object.assign(handle.style, { right: `${-offset}px`, bottom: `${-offset}px`, backgroundColor: style.borderColor });
}
