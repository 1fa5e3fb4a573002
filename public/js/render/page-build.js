// Building one page box of a load: the canvas (rendered now, or left
// pending for the lazy renderer), the text layer with its font table
// entries, the form layer and the page's element nodes.

import { hooks } from "../wiring/hooks.js";
import { laterParts } from "../wiring/later-parts.js";
import {
  CSS_UNITS, devicePixelRatio, pageCanvasRenderParams, renderPdfPageOnCanvas, sizeCanvasBitmap,
} from "./canvas-render.js";
import { preloadTableFonts } from "./font-table.js";
import {
  LARGE_PDF_EAGER_CANVAS_PAGES, LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD, markRenderState, observeLazyPdfCanvasPage,
} from "./lazy-canvas.js";
import { buildAnnotationLayer, createPageBox, setTotalScaleFactor } from "./page-box.js";
import { buildTextLayer } from "./text-layer.js";

/** The id of the toolbar button marked active, or null. */
export function activeToolButtonId() {
  return document.querySelector(".toolbar .active[id]")?.id ?? null;
}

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

// Keeps a side promise from being reported unhandled while it waits; the
// caller still sees its rejection when it awaits it.
function quiet(promise) {
  promise.catch(() => {});
  return promise;
}

/**
 * Starts fetching what the page box of `pageNumber` needs from the library:
 * the page, its text content and its annotations. Answers {page,
 * textContent, annotations} with the last two still pending.
 */
export async function prefetchPage(pdf, pageNumber) {
  const page = await pdf.getPage(pageNumber);
  return {
    page,
    textContent: quiet(page.getTextContent()),
    annotations: quiet(page.getAnnotations({ intent: "display" })),
  };
}

/**
 * Builds the page box of one page. `source` is what prefetchPage answered;
 * `pageCount` the document's page count; `annotationStorage` the
 * document's. Options: `fontTable` of the load, `modeTool` (the remembered
 * tool's id), `isStale()` (true once a newer load replaced this one: the
 * build then stops early) and `attach(box)`, which puts the box into the
 * page area: for the first page as soon as its canvas is rendered, for the
 * others once their layers are built.
 * Answers the page box. Rejects when the library fails on the page.
 */
export async function buildPageBox(source, pageCount, annotationStorage, { fontTable, modeTool, isStale, attach }) {
  const { page } = source;
  const pageNumber = page.pageNumber;
  const rotation = page.rotate;
  const cssViewport = page.getViewport({ scale: CSS_UNITS, rotation });
  const bitmapViewport = page.getViewport({ scale: CSS_UNITS * devicePixelRatio(), rotation });
  const parts = createPageBox({
    pageNumber, cssViewport, modeClass: pageModeClass(modeTool), scaleFactor: CSS_UNITS,
  });
  const eager = rendersAtLoad(pageNumber, pageCount);
  if (eager) {
    sizeCanvasBitmap(parts.canvas, bitmapViewport);
    markRenderState(parts.box, "rendering");
    await renderNow(page, parts, bitmapViewport, pageNumber);
  } else {
    parts.canvas.width = 1;
    parts.canvas.height = 1;
    markRenderState(parts.box, "pending");
  }
  if (isStale()) return parts.box;
  parts.box.append(parts.wrapper, parts.textLayer, parts.annotationLayer);
  const attachNow = () => {
    attach(parts.box);
    if (!eager) observeLazyPdfCanvasPage(parts.box);
    requestAnimationFrame(() => setTotalScaleFactor(parts.box, page, rotation));
  };
  // The first page shows as soon as its canvas is drawn; the others join the
  // page area complete, which costs the page far less layout work.
  if (pageNumber === 1) attachNow();

  await buildTextLayer(page, await source.textContent, cssViewport, parts.textLayer, fontTable);
  preloadTableFonts(fontTable);
  if (isStale()) return parts.box;
  await buildAnnotationLayer(page, await source.annotations, cssViewport, parts.annotationLayer, annotationStorage);
  laterParts.syncEditedTextMasksForPage(parts.box);
  hooks.buildPageElementNodes(parts.box, pageNumber);
  if (pageNumber !== 1 && !isStale()) attachNow();
  return parts.box;
}
