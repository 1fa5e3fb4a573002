// Redrawing one page box at a new total rotation: a page of the document
// is rendered again from the library at zoom 1, a blank page inserted by
// the user swaps its width and height. Element nodes stay where they are:
// only the box, its canvas and its layers change size.

import { getCurrentPdf } from "../state/loaded-state.js";
import {
  CSS_UNITS,
  devicePixelRatio,
  pageCanvasRenderParams,
  renderPdfPageOnCanvas,
  sizeCanvasBitmap,
} from "../render/canvas-render.js";
import { markRenderState } from "../render/lazy-canvas.js";
import { setCssSize, setTotalScaleFactor } from "../render/page-box.js";

const LAYER_SELECTOR = ".textLayer, .annotationLayer";
const PAGE_COLOR = "#ffffff";

function layersOf(box) {
  return [...box.querySelectorAll(`:scope > :is(${LAYER_SELECTOR})`)];
}

// The style sheet turns each layer by its data-main-rotation; the zoom
// writes its own transform again when it is re-applied.
function setLayerRotation(box, rotation) {
  for (const layer of layersOf(box)) {
    layer.dataset.mainRotation = String(rotation);
    layer.style.transform = "";
  }
}

/**
 * Renders `pageBox` (a page of the open document) at `totalRotation`
 * (its own plus the user's) at zoom 1: box, wrapper and canvas take the
 * rotated size, the canvas bitmap the device pixel ratio, the base size is
 * stored and the layers turn with the page. The caller re-applies the zoom.
 * Resolves true when drawn, false when a newer render superseded it;
 * rejects when the library fails.
 */
export async function rerenderPageWithRotation(pageBox, totalRotation) {
  const pdf = getCurrentPdf();
  const canvas = pageBox?.querySelector("canvas");
  if (!pdf || !canvas) throw new Error("No page to render");
  const page = await pdf.getPage(Number(pageBox.dataset.originalPage));
  const css = page.getViewport({ scale: CSS_UNITS, rotation: totalRotation });
  const bitmap = page.getViewport({ scale: CSS_UNITS * devicePixelRatio(), rotation: totalRotation });
  const rendered = await renderPdfPageOnCanvas(page, canvas, pageCanvasRenderParams(bitmap), () => {
    sizeCanvasBitmap(canvas, bitmap);
    setCssSize([pageBox, pageBox.querySelector(".canvasWrapper"), canvas], css.width, css.height);
    canvas.dataset.baseWidth = String(css.width);
    canvas.dataset.baseHeight = String(css.height);
    setLayerRotation(pageBox, totalRotation);
  });
  if (!rendered) return false;
  markRenderState(pageBox, "rendered");
  setTotalScaleFactor(pageBox, page, totalRotation);
  return true;
}

/** Fills `canvas` white. */
export function fillWhite(canvas) {
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = PAGE_COLOR;
  context.fillRect(0, 0, canvas.width, canvas.height);
}

/**
 * Swaps the width and height of a blank page box: canvas bitmap, CSS
 * sizes, base size, box, wrapper and both layers; the canvas is refilled
 * white.
 */
export function swapBlankPageShape(pageBox) {
  const canvas = pageBox.querySelector("canvas");
  if (!canvas) return;
  [canvas.width, canvas.height] = [canvas.height, canvas.width];
  fillWhite(canvas);
  const baseWidth = canvas.dataset.baseWidth;
  canvas.dataset.baseWidth = canvas.dataset.baseHeight;
  canvas.dataset.baseHeight = baseWidth;
  for (const node of [pageBox, pageBox.querySelector(".canvasWrapper"), canvas, ...layersOf(pageBox)]) {
    if (!node) continue;
    [node.style.width, node.style.height] = [node.style.height, node.style.width];
  }
}
