// The freehand tool's drawing canvases: one per page box in or near view
// (a canvas covering every page of a long document would take gigabytes),
// each at the page's shown size with device-pixel backing, taking the
// pen's strokes while freehand drawing is on. Canvases of pages that leave
// the neighbourhood of the view are dropped while the tool is on, and made
// again when they come back.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createDrawingRecord } from "../../elements/records.js";
import { currentZoom, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { cappedBitmapSize } from "../../render/canvas-cap.js";
import { devicePixelRatio } from "../../render/canvas-render.js";
import { isNarrowLayout, pageArea, pageBoxes } from "../../view/page-area.js";
import { isModeOn } from "../modes/flags.js";
import { renderDrawing } from "./drawing-node.js";
import { redrawPath } from "./strokes.js";
import { queryOrNull } from "../../dom.js";

const CANVAS_CLASS = "draw-canvas";
const ACTIVE = "active";
const DRAW_FLAG = "isDrawMode";
/** How far beyond the view (in view heights) a page still gets a canvas. */
const NEAR_VIEW_SHARE = 1;

/** The pen: colour and width (base px) of the next stroke. */
export const pen = { color: "#000000", width: 3 };

let observer = null;

function originalOf(pageBox) {
  return Number.parseInt(pageBox.dataset.originalPage ?? "", 10);
}

/** True when `pageBox` lies in the view or within one view height of it. */
export function isNearView(pageBox) {
  const area = isNarrowLayout() ? null : pageArea()?.getBoundingClientRect();
  const top = area?.top ?? 0;
  const bottom = area?.bottom ?? window.innerHeight;
  const reach = (bottom - top) * NEAR_VIEW_SHARE;
  const rect = pageBox.getBoundingClientRect();
  return rect.bottom >= top - reach && rect.top <= bottom + reach;
}

// The point of a pointer event on the canvas in base px.
function basePoint(canvas, event) {
  const rect = canvas.getBoundingClientRect();
  const zoom = currentZoom();
  return { x: (event.clientX - rect.left) / zoom, y: (event.clientY - rect.top) / zoom };
}

/**
 * Stores the stroke `points` (base px) of original page `pageNum` after an
 * undo snapshot, shows it as a drawing element on its page box and clears
 * that page's drawing canvas. Answers the record.
 */
export function saveDrawing(pageNum, points, colour, width) {
  takeUndoSnapshot();
  const record = createDrawingRecord({
    paths: points.map(({ x, y }) => ({ x, y })),
    color: colour,
    strokeWidth: width,
  });
  if (!Array.isArray(elementMaps.drawings.get(pageNum))) elementMaps.drawings.set(pageNum, []);
  elementMaps.drawings.get(pageNum).push(record);
  markDocumentChanged();
  const pageBox = pageBoxes().find((box) => originalOf(box) === pageNum);
  if (pageBox) {
    renderDrawing(record, pageBox, pageNum, { zoom: currentZoom() }).catch((error) =>
      console.error("The drawing could not be shown:", error),
    );
    const canvas = queryOrNull(`.${CANVAS_CLASS}`, HTMLCanvasElement, pageBox);
    canvas?.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
  }
  return record;
}

function bindStrokes(canvas, pageBox) {
  let stroke = null;
  const finish = () => {
    if (stroke && stroke.points.length >= 2)
      saveDrawing(originalOf(pageBox), stroke.points, stroke.color, stroke.width);
    stroke = null;
  };
  canvas.addEventListener("mousedown", (event) => {
    if (!isModeOn(DRAW_FLAG) || (event.button !== undefined && event.button !== 0)) return;
    event.preventDefault();
    event.stopPropagation();
    stroke = { points: [basePoint(canvas, event)], color: pen.color, width: pen.width };
  });
  canvas.addEventListener("mousemove", (event) => {
    if (!stroke) return;
    event.preventDefault();
    const point = basePoint(canvas, event);
    const last = stroke.points[stroke.points.length - 1];
    stroke.points.push(point);
    redrawPath(canvas.getContext("2d"), [last, point], stroke.color, stroke.width, currentZoom());
  });
  canvas.addEventListener("mouseup", finish);
  canvas.addEventListener("mouseleave", finish);
  canvas.addEventListener(
    "wheel",
    (event) => {
      if (!isModeOn(DRAW_FLAG)) return;
      event.preventDefault();
      event.stopPropagation();
    },
    { passive: false },
  );
}

/** Makes the drawing canvas of `pageBox` anew (active), with the page's strokes drawn on it. */
export function createDrawingCanvas(pageBox) {
  pageBox.querySelector(`:scope > .${CANVAS_CLASS}`)?.remove();
  const zoom = currentZoom();
  const width = Number.parseFloat(pageBox.style.width) || pageBox.clientWidth;
  const height = Number.parseFloat(pageBox.style.height) || pageBox.clientHeight;
  const ratio = devicePixelRatio();
  const bitmap = cappedBitmapSize(width * ratio, height * ratio);
  const canvas = document.createElement("canvas");
  canvas.className = `${CANVAS_CLASS} ${ACTIVE}`;
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  Object.assign(canvas.style, { width: `${width}px`, height: `${height}px` });
  const context = canvas.getContext("2d");
  context.setTransform(bitmap.width / width, 0, 0, bitmap.height / height, 0, 0);
  context.lineCap = "round";
  context.lineJoin = "round";
  for (const record of elementMaps.drawings.get(originalOf(pageBox)) ?? []) {
    redrawPath(context, record.paths, record.color, Number(record.strokeWidth) || 1, zoom);
  }
  bindStrokes(canvas, pageBox);
  pageBox.appendChild(canvas);
  return canvas;
}

function onNearness(entries) {
  if (!isModeOn(DRAW_FLAG)) return;
  for (const { target, isIntersecting } of entries) {
    const canvas = target.querySelector(`:scope > .${CANVAS_CLASS}`);
    if (isIntersecting && !canvas?.classList.contains(ACTIVE)) createDrawingCanvas(target);
    else if (!isIntersecting) canvas?.remove();
  }
}

/** Follows `pageBox` so that it gets a canvas while in or near view (freehand drawing on). */
export function observeForDrawing(pageBox) {
  observer?.observe(pageBox);
}

/**
 * Freehand drawing on the pages: every page box in or near view gets a new
 * active canvas now; the others get theirs when they come near the view,
 * and lose it when they leave, until `disableDrawingOnPages`.
 */
export function enableDrawingOnPages() {
  observer?.disconnect();
  for (const pageBox of pageBoxes()) {
    if (isNearView(pageBox)) createDrawingCanvas(pageBox);
    else pageBox.querySelector(`:scope > .${CANVAS_CLASS}`)?.remove();
  }
  const root = isNarrowLayout() ? null : pageArea();
  observer = new IntersectionObserver(onNearness, { root, rootMargin: `${NEAR_VIEW_SHARE * 100}% 0px` });
  for (const pageBox of pageBoxes()) observer.observe(pageBox);
}

/** Ends freehand drawing on the pages: the canvases stay but take no strokes. */
export function disableDrawingOnPages() {
  observer?.disconnect();
  observer = null;
  for (const canvas of document.querySelectorAll(`#pdf-container .${CANVAS_CLASS}`)) canvas.classList.remove(ACTIVE);
}
