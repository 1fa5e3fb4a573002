// Moving and sizing every element node from its record at the current
// zoom (`scaleUserElements`). Nodes are found the way every element tool
// builds them: inside their page box, by kind class and `data-element-id`
// (comment markers by `data-comment-id`, markup by its rectangle order),
// and read the records under the page box's original page number.

import { elementMaps, recordsOnPage } from "../elements/element-maps.js";
import { ELEMENT_KINDS } from "../elements/kinds.js";
import { hooks } from "../wiring/hooks.js";
import { CSS_UNITS, devicePixelRatio } from "../render/canvas-render.js";
import {
  boxGeometry,
  commentGeometry,
  drawingGeometry,
  imageGeometry,
  markupRectGeometry,
  shapeGeometry,
  signatureGeometry,
  tableGeometry,
  textBoxGeometry,
} from "./element-geometry.js";
import { originalPageOf, pageBoxes, px } from "./page-area.js";
import { watermarkSettings } from "../state/page-settings.js";
import { getCurrentZoom } from "../state/view-state.js";
import { queryAll } from "../dom.js";

const DEFAULT_MARKUP_TYPE = "highlight";

/** @param {HTMLElement} node @param {{left?: number, top?: number, width?: number, height?: number}} box */
function place(node, { left, top, width, height }) {
  node.style.left = px(left);
  node.style.top = px(top);
  if (width !== undefined) node.style.width = px(width);
  if (height !== undefined) node.style.height = px(height);
}

function applyTextBox(node, record, zoom) {
  const geometry = textBoxGeometry(record, zoom);
  place(node, geometry);
  node.style.setProperty("--font-size", px(geometry.fontSize));
  // Minimums set by the tool follow the zoom too, else they would hold a
  // zoomed-out box at its old size.
  if (node.style.minWidth) node.style.minWidth = px(geometry.minWidth);
  if (node.style.minHeight) node.style.minHeight = px(geometry.minHeight);
}

function applyShape(node, record, zoom) {
  const geometry = shapeGeometry(record, zoom);
  place(node, geometry);
  if (geometry.borderWidth !== null) node.style.borderWidth = px(geometry.borderWidth);
}

function applyTable(node, record, zoom) {
  const geometry = tableGeometry(record, zoom);
  place(node, geometry);
  const rows = [...node.querySelectorAll("tr")];
  rows.forEach((row, rowIndex) => {
    const rowHeight = geometry.rowHeights[rowIndex];
    if (rowHeight === undefined) return;
    row.style.height = px(rowHeight);
    row.style.maxHeight = px(rowHeight);
    [...row.cells].forEach((cell, colIndex) => {
      const size = geometry.cells[rowIndex][colIndex];
      if (!size) return;
      for (const property of ["width", "minWidth", "maxWidth"]) cell.style[property] = px(size.width);
      for (const property of ["height", "minHeight", "maxHeight"]) cell.style[property] = px(size.height);
      cell.style.fontSize = px(geometry.fontSize);
      cell.style.borderWidth = px(geometry.borderWidth);
    });
  });
}

const placeBox = (node, record, zoom) => place(node, boxGeometry(record, zoom));

// How the node of each kind with a node per record takes its geometry
// from the record, by map.
const APPLY_BY_MAP = Object.freeze({
  annotations: applyTextBox,
  inputBoxes: placeBox,
  blackBoxes: placeBox,
  signatures: (node, record, zoom) => place(node, signatureGeometry(record, zoom)),
  images: (node, record, zoom) => place(node, imageGeometry(record, zoom)),
  drawings: (node, record, zoom) => place(node, drawingGeometry(record, zoom)),
  shapes: applyShape,
  tables: applyTable,
});

// The kinds whose element nodes follow the zoom (markers and markup are
// placed on their own below), each with the classes of its nodes. A kind
// without a geometry here stops the module from loading.
const KINDS = Object.freeze(
  ELEMENT_KINDS.filter((kind) => !kind.marker && Object.keys(kind.nodeClasses).length > 0).map((kind) => {
    const apply = APPLY_BY_MAP[kind.map];
    if (!apply) throw new Error(`No zoom geometry is known for the nodes of "${kind.map}".`);
    return {
      map: kind.map,
      classes: Object.keys(kind.nodeClasses)
        .map((name) => `.${name}`)
        .join(", "),
      apply,
    };
  }),
);

const byId = (attribute, id) => `[${attribute}="${CSS.escape(String(id))}"]`;

function findNode(box, kind, record) {
  const own = record.textarea;
  if (own?.nodeType === Node.ELEMENT_NODE && own.parentNode === box) return own;
  return box.querySelector(`:is(${kind.classes})${byId("data-element-id", record.id)}`);
}

// Handles and delete button follow the node, placed the way its kind places them.
function placeHandles(node) {
  try {
    hooks.placeHandlesOf(node);
  } catch (error) {
    console.error("Failed to place the handles of an element after zooming:", error);
  }
}

function scaleKind(box, original, kind, zoom) {
  for (const record of recordsOnPage(kind.map, original)) {
    const node = record?.id === undefined ? null : findNode(box, kind, record);
    if (!node) continue;
    kind.apply(node, record, zoom);
    placeHandles(node);
  }
}

function scaleMarkup(box, original, zoom) {
  for (const record of recordsOnPage("highlights", original)) {
    const type = record.type || DEFAULT_MARKUP_TYPE;
    const nodes = box.querySelectorAll(`.text-${type}${byId("data-element-id", record.id)}`);
    const rects = Array.isArray(record.rects) ? record.rects : [];
    nodes.forEach((node, index) => {
      if (rects[index]) place(node, markupRectGeometry(rects[index], zoom));
    });
  }
}

function scaleComments(box, original, zoom) {
  const userRotation = elementMaps.pageRotations.get(original) ?? 0;
  for (const record of recordsOnPage("comments", original)) {
    const node = box.querySelector(`.comment-indicator${byId("data-comment-id", record.id)}`);
    if (!node) continue;
    const geometry = commentGeometry(record, zoom, userRotation);
    place(node, geometry);
    node.style.transform = geometry.rotation ? `rotate(${geometry.rotation}deg)` : "";
  }
}

// The freehand tool's drawing canvas covers the page at its shown size;
// its strokes are drawn again at the new zoom.
function redrawDrawingCanvas(box, original, zoom) {
  const canvas = box.querySelector(".draw-canvas");
  if (!canvas) return;
  const width = parseFloat(box.style.width) || box.clientWidth;
  const height = parseFloat(box.style.height) || box.clientHeight;
  const ratio = devicePixelRatio();
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  canvas.style.width = px(width);
  canvas.style.height = px(height);
  const context = canvas.getContext("2d");
  if (!context) return;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.lineCap = "round";
  context.lineJoin = "round";
  for (const stroke of recordsOnPage("drawings", original)) {
    const points = Array.isArray(stroke.paths) ? stroke.paths : [];
    if (points.length < 2) continue;
    context.beginPath();
    context.strokeStyle = stroke.color ?? "#000000";
    context.lineWidth = (Number(stroke.strokeWidth) || 0) * zoom;
    points.forEach((point, index) => {
      if (index === 0) context.moveTo(point.x * zoom, point.y * zoom);
      else context.lineTo(point.x * zoom, point.y * zoom);
    });
    context.stroke();
  }
}

function scaleWatermarkPreview(zoom) {
  const settings = watermarkSettings;
  if (!settings.enabled) return;
  const size = Number(settings.fontSize) * CSS_UNITS * zoom;
  if (!Number.isFinite(size)) return;
  for (const text of queryAll("#pdf-container .watermark-text")) text.style.fontSize = px(size);
}

/**
 * Positions and sizes the node of every element record of `boxes` (all
 * page boxes by default) at the current zoom, re-places their handles and
 * delete buttons, redraws the drawing canvas and sizes the watermark
 * preview. Records without a node are skipped.
 */
export function scaleUserElements(boxes = pageBoxes()) {
  const zoom = getCurrentZoom();
  for (const box of boxes) {
    const original = originalPageOf(box);
    if (!Number.isInteger(original)) continue;
    for (const kind of KINDS) scaleKind(box, original, kind, zoom);
    scaleMarkup(box, original, zoom);
    scaleComments(box, original, zoom);
    redrawDrawingCanvas(box, original, zoom);
  }
  scaleWatermarkPreview(zoom);
}

/** Re-lays the picture nodes of one page box from their records, so they repaint at once. */
export function relayPageImages(box) {
  const original = originalPageOf(box);
  const kind = KINDS.find((entry) => entry.map === "images");
  if (Number.isInteger(original)) scaleKind(box, original, kind, getCurrentZoom());
}
