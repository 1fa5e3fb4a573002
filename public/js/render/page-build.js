// Building one page box of a load: the canvas (rendered now, or left
// pending for the lazy renderer), the text layer with its font table
// entries, the form layer and the page's element nodes.

import { laterParts } from "../document/later-parts.js";
import {
  CSS_UNITS, devicePixelRatio, pageCanvasRenderParams, renderPdfPageOnCanvas, sizeCanvasBitmap,
} from "./canvas-render.js";
import { preloadTableFonts } from "./font-table.js";
import {
  LARGE_PDF_EAGER_CANVAS_PAGES, LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD, markRenderState, observeLazyPdfCanvasPage,
} from "./lazy-canvas.js";
import { buildAnnotationLayer, createPageBox, setTotalScaleFactor } from "./page-box.js";
import { buildTextLayer } from "./text-layer.js";

/** Page-box class for the tool that was active when the load began. */
export function pageModeClass(toolId) {
  if (toolId === "default-mode") return "default-mode";
  if (toolId === "edit-text-mode") return "edit-text-mode";
  return "no-select";
}

/** Whether page `pageNumber` of a `pageCount`-page document renders its canvas during the load. */
export function rendersAtLoad(pageNumber, pageCount) {
  return pageCount <= LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD || pageNumber <= LARGE_PDF_EAGER_CANVAS_PAGES;
}

async function renderNow(page, parts, bitmapViewport, pageNumber) {
  try {
    const rendered = await renderPdfPageOnCanvas(page, parts.canvas, pageCanvasRenderParams(bitmapViewport));
    if (rendered) markRenderState(parts.box, "rendered");
  } catch (error) {
    markRenderState(parts.box, "error");
    console.error(`Failed to render page ${pageNumber}`, error);
  }
}

/**
 * Builds the page box of `pageNumber` of `pdf` (a library document proxy).
 * Options: `fontTable` of the load, `modeTool` (the remembered tool's id)
 * and `isStale()`, true once a newer load replaced this one (the build then
 * stops early). Answers {box, afterAttach()}: call afterAttach once the box
 * is in the page area. Rejects when the library fails on the page.
 */
export async function buildPageBox(pdf, pageNumber, { fontTable, modeTool, isStale }) {
  const page = await pdf.getPage(pageNumber);
  const rotation = page.rotate;
  const cssViewport = page.getViewport({ scale: CSS_UNITS, rotation });
  const bitmapViewport = page.getViewport({ scale: CSS_UNITS * devicePixelRatio(), rotation });
  const parts = createPageBox({
    pageNumber, cssViewport, modeClass: pageModeClass(modeTool), scaleFactor: CSS_UNITS,
  });
  const eager = rendersAtLoad(pageNumber, pdf.numPages);
  if (eager) {
    sizeCanvasBitmap(parts.canvas, bitmapViewport);
    markRenderState(parts.box, "rendering");
    await renderNow(page, parts, bitmapViewport, pageNumber);
  } else {
    parts.canvas.width = 1;
    parts.canvas.height = 1;
    markRenderState(parts.box, "pending");
  }
  if (!isStale()) {
    await buildTextLayer(page, cssViewport, parts.textLayer, fontTable);
    preloadTableFonts(fontTable);
  }
  parts.box.append(parts.wrapper, parts.textLayer, parts.annotationLayer);
  if (!isStale()) await buildAnnotationLayer(page, cssViewport, parts.annotationLayer, pdf.annotationStorage);
  laterParts.syncEditedTextMasksForPage(parts.box);
  laterParts.buildPageElementNodes(parts.box, pageNumber);

  return {
    box: parts.box,
    afterAttach() {
      if (!eager) observeLazyPdfCanvasPage(parts.box);
      requestAnimationFrame(() => setTotalScaleFactor(parts.box, page, rotation));
    },
  };
}
