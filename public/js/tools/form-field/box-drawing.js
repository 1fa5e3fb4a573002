// Drawing form fields by dragging on a page, in the box-drawing mode that a
// load enters when the Field tool was active: a press on the page's canvas
// starts a preview, moves span it, and a release (or leaving the page)
// turns a preview wider and taller than 5 px into a field of the current
// type; smaller ones are dropped.

import { PRESSABLE_SELECTOR, HANDLE_SELECTOR, pageKeyOf } from "../../interaction/element-dom.js";
import { gestureRunning, setBoxDrawing } from "../../interaction/gesture-state.js";
import { isModeOn } from "../modes/flags.js";
import { placeDrawnField } from "./insert.js";
import { FIELD_NODE_CLASS } from "./node.js";

const DRAWING_FLAG = "isDrawingMode";
const MIN_DRAWN_SIDE = 5;
const NOT_A_START = `${PRESSABLE_SELECTOR}, ${HANDLE_SELECTOR}, .delete-button, a, .linkAnnotation`;

/**
 * The box spanned by two points (screen px relative to the page box):
 * {left, top, width, height}, each a whole number of px.
 */
export function spannedBox(start, end) {
  const left = Math.trunc(Math.min(start.x, end.x));
  const top = Math.trunc(Math.min(start.y, end.y));
  return {
    left,
    top,
    width: Math.trunc(Math.max(start.x, end.x)) - left,
    height: Math.trunc(Math.max(start.y, end.y)) - top,
  };
}

/** True when a drawn box becomes a field: wider and taller than 5 px. */
export function isFieldSized(box) {
  return box.width > MIN_DRAWN_SIDE && box.height > MIN_DRAWN_SIDE;
}

// The press being followed: {pageBox, start, preview}.
let drawing = null;

function pointIn(pageBox, event) {
  const rect = pageBox.getBoundingClientRect();
  return { x: event.clientX - rect.left, y: event.clientY - rect.top };
}

function setPreview(preview, box) {
  Object.assign(preview.style, {
    left: `${box.left}px`,
    top: `${box.top}px`,
    width: `${box.width}px`,
    height: `${box.height}px`,
  });
}

/** Starts a preview on a press on the canvas of `pageBox` while box drawing is on. */
export function startDrawing(event, pageBox) {
  if (!isModeOn(DRAWING_FLAG) || drawing || (event.button !== undefined && event.button !== 0)) return;
  const target = event.target;
  if (!(target instanceof Element) || target.closest(NOT_A_START)) return;
  const canvas = pageBox.querySelector("canvas");
  if (!canvas || !pageBox.contains(target)) return;
  event.preventDefault();
  const start = pointIn(pageBox, event);
  const preview = document.createElement("div");
  preview.className = `${FIELD_NODE_CLASS} drawing-preview`;
  setPreview(preview, spannedBox(start, start));
  pageBox.appendChild(preview);
  drawing = { pageBox, start, preview };
  setBoxDrawing(true);
}

/** Spans the preview to the pointer (not while an element is dragged). */
export function draw(event, pageBox) {
  if (!drawing || drawing.pageBox !== pageBox || gestureRunning()) return;
  setPreview(drawing.preview, spannedBox(drawing.start, pointIn(pageBox, event)));
}

/** Ends the preview: a field of `type` when large enough, else nothing. Answers the field's node or null. */
export function endDrawing(event, pageBox, type) {
  if (!drawing || drawing.pageBox !== pageBox) return null;
  const { start, preview } = drawing;
  drawing = null;
  setBoxDrawing(false);
  const box = spannedBox(start, pointIn(pageBox, event));
  preview.remove();
  const pageNum = pageKeyOf(pageBox);
  if (!isFieldSized(box) || pageNum === null) return null;
  return placeDrawnField(type, box, pageBox, pageNum);
}

/** Attaches the box-drawing handlers to `pageBox`; `currentType()` names the type a drawn field takes. */
export function attachBoxDrawing(pageBox, currentType) {
  if (!pageBox || pageBox.dataset.boxDrawing) return;
  pageBox.dataset.boxDrawing = "true";
  pageBox.addEventListener("mousedown", (event) => startDrawing(event, pageBox));
  pageBox.addEventListener("mousemove", (event) => draw(event, pageBox));
  pageBox.addEventListener("mouseup", (event) => endDrawing(event, pageBox, currentType()));
  pageBox.addEventListener("mouseleave", (event) => endDrawing(event, pageBox, currentType()));
}
