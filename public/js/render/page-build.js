// Building one page box of a load: the canvas (rendered now, or left
// pending for the lazy renderer), the text layer with its font table
// entries, the form layer and the page's element nodes.

import { hooks } from "../wiring/hooks.js";
import {
  CSS_UNITS,
  devicePixelRatio,
  pageCanvasRenderParams,
  renderPdfPageOnCanvas,
  sizeCanvasBitmap,
} from "./canvas-render.js";
import { preloadTableFonts } from "./font-table.js";
import {
  LARGE_PDF_EAGER_CANVAS_PAGES,
  LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD,
  markRenderState,
  observeLazyPdfCanvasPage,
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

/** Renders a page box's canvas now; answers whether it was drawn. Marks the box "rendered" or "error". */
export async function renderNow(page, parts, bitmapViewport) {
  try {
    // The load's build bounds its renders itself.
    const rendered = await renderPdfPageOnCanvas(
      page,
      parts.canvas,
      pageCanvasRenderParams(bitmapViewport),
      undefined,
      {
        limited: false,
      },
    );
    if (rendered) markRenderState(parts.box, "rendered");
    return rendered;
  } catch (error) {
    markRenderState(parts.box, "error");
    console.error(`Failed to render page ${page.pageNumber}`, error);
    return false;
  }
}

// Keeps a side promise from being reported unhandled while it waits; the
// caller still sees its rejection when it awaits it.
function quiet(promise) {
  promise.catch(() => {});
  return promise;
}

/**
 * The text content of `page` as the library's getTextContent answers it
 * ({items, styles, lang}), read from its stream so that the reading can be
 * stopped. Answers {promise, cancel}.
 */
export function readTextContent(page) {
  const reader = page.streamTextContent().getReader();
  /** @type {{ items: unknown[], styles: Record<string, unknown>, lang: string | null }} */
  const textContent = { items: [], styles: Object.create(null), lang: null };
  const promise = (async () => {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return textContent;
      textContent.lang ??= value.lang;
      Object.assign(textContent.styles, value.styles);
      for (const item of value.items) textContent.items.push(item);
    }
  })();
  return { promise, cancel: () => reader.cancel().catch(() => {}) };
}

const untracked = (promise) => promise;

/**
 * Sends the library's requests for what the page box of `page` needs after
 * its canvas: its text content and its annotations. `track(promise)` sees
 * every library request (to know which pages have work in flight).
 * Answers {page, textContent, annotations, cancel} with the two contents
 * pending; `cancel()` stops the text reading.
 */
export function requestPageContents(page, track = untracked) {
  const text = readTextContent(page);
  return {
    page,
    textContent: quiet(track(text.promise)),
    annotations: quiet(track(page.getAnnotations({ intent: "display" }))),
    cancel: text.cancel,
  };
}

/**
 * requestPageContents for a page box whose canvas is being drawn
 * (`parts.rendered`), sent once the drawing has settled: the worker
 * answers requests in turn, so the page's text and annotations would
 * otherwise be read while its drawing waits. Same answer; `cancel()`
 * before the requests were sent means they never are (the contents then
 * reject).
 */
export function requestPageContentsAfterCanvas(page, parts, track = untracked) {
  let sent = null;
  let cancelled = false;
  const requests = parts.rendered.then(() => {
    if (cancelled) throw new Error(`The contents of page ${page.pageNumber} were not requested`);
    sent = requestPageContents(page, track);
    return sent;
  });
  return {
    page,
    textContent: quiet(requests.then((contents) => contents.textContent)),
    annotations: quiet(requests.then((contents) => contents.annotations)),
    cancel: () => {
      cancelled = true;
      sent?.cancel();
    },
  };
}

/** The viewports of `page` at zoom 1: {rotation, cssViewport, bitmapViewport}. */
export function pageViewports(page) {
  const rotation = page.rotate;
  return {
    rotation,
    cssViewport: page.getViewport({ scale: CSS_UNITS, rotation }),
    bitmapViewport: page.getViewport({ scale: CSS_UNITS * devicePixelRatio(), rotation }),
  };
}

/**
 * The first steps of one page box: its nodes and its canvas, whose render
 * starts now when the page renders at load (else it is left pending for
 * the lazy renderer). `source` holds the library's `page`. Answers the
 * parts of createPageBox plus `eager` and `rendered` (a promise of whether
 * the canvas was drawn; false at once for a pending canvas).
 */
export function startPageBox(source, pageCount, modeTool, track = untracked) {
  const { page } = source;
  const { cssViewport, bitmapViewport } = pageViewports(page);
  const parts = createPageBox({
    pageNumber: page.pageNumber,
    cssViewport,
    modeClass: pageModeClass(modeTool),
    scaleFactor: CSS_UNITS,
  });
  parts.eager = rendersAtLoad(page.pageNumber, pageCount);
  if (parts.eager) {
    sizeCanvasBitmap(parts.canvas, bitmapViewport);
    markRenderState(parts.box, "rendering");
    parts.rendered = track(renderNow(page, parts, bitmapViewport));
  } else {
    parts.canvas.width = 1;
    parts.canvas.height = 1;
    markRenderState(parts.box, "pending");
    parts.rendered = Promise.resolve(false);
  }
  parts.box.append(parts.wrapper, parts.textLayer, parts.annotationLayer);
  return parts;
}

/**
 * Puts a built page box into the page area with `attach(box)`, hands a
 * pending canvas to the lazy renderer and sets its total scale factor on
 * the next frame.
 */
export function attachPageBox(parts, page, attach) {
  attach(parts.box);
  if (!parts.eager) observeLazyPdfCanvasPage(parts.box);
  requestAnimationFrame(() => setTotalScaleFactor(parts.box, page, page.rotate));
}

/**
 * The layers of a page box started by startPageBox: after its canvas, the
 * text layer with its font table entries, the form layer, the edited-text
 * masks and the page's element nodes. Options: `fontTable` of the load,
 * `annotationStorage` of the document and `isStale()` (true once the
 * build is abandoned: it then stops at the next step). Rejects when the
 * library fails on the page.
 */
export async function completePageBox(source, parts, { fontTable, annotationStorage, isStale }) {
  const { page } = source;
  const { cssViewport } = pageViewports(page);
  await parts.rendered;
  if (isStale()) return;
  await buildTextLayer(page, await source.textContent, cssViewport, parts.textLayer, fontTable);
  preloadTableFonts(fontTable);
  if (isStale()) return;
  await buildAnnotationLayer(page, await source.annotations, cssViewport, parts.annotationLayer, annotationStorage);
  if (isStale()) return;
  hooks.syncEditedTextMasksForPage(parts.box);
  hooks.buildPageElementNodes(parts.box, page.pageNumber);
}

/**
 * The page box of a page the library could not read: the "error" state, a
 * blank 1 x 1 canvas, a text layer that never becomes ready and an empty
 * form layer, at the page's size when it is known (`cssViewport`), else at
 * `fallbackSize` ({width, height} in CSS px). Answers the parts.
 */
export function failedPageBox(pageNumber, { cssViewport, fallbackSize, modeTool }) {
  const parts = createPageBox({
    pageNumber,
    cssViewport: cssViewport ?? fallbackSize,
    modeClass: pageModeClass(modeTool),
    scaleFactor: CSS_UNITS,
  });
  parts.canvas.width = 1;
  parts.canvas.height = 1;
  parts.eager = true;
  markRenderState(parts.box, "error");
  parts.box.append(parts.wrapper, parts.textLayer, parts.annotationLayer);
  hooks.buildPageElementNodes(parts.box, pageNumber);
  return parts;
}
