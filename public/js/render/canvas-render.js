// Rendering a page onto a canvas. The library refuses two renders on one
// canvas at a time, so every render of a canvas goes through its own queue:
// a new request cancels the running one and the newest request always wins.

import { BASE_PX_PER_POINT } from "../elements/kinds.js";
import { cappedBitmapSize } from "./canvas-cap.js";
import { failedPageError, isPageFailed } from "./failed-pages.js";
import { PageTimeout, reportLateRender, withinPageLimit } from "./page-limit.js";
import { getPdfjsLib } from "./pdfjs-setup.js";

/** CSS pixels per PDF point. */
export const CSS_UNITS = BASE_PX_PER_POINT;

// Annotation mode of every page render: annotations are drawn into the
// canvas except form fields that the form layer shows as live widgets
// (those stay out of the bitmap, so no field is drawn twice). Stamps, ink,
// free text and highlights thus show as the exported file will contain them.
const ENABLE_FORMS_FALLBACK = 2;

/** The library's annotation mode used by every page canvas render. */
export function pageAnnotationMode() {
  return getPdfjsLib()?.AnnotationMode?.ENABLE_FORMS ?? ENABLE_FORMS_FALLBACK;
}

/**
 * The viewport a page canvas is drawn at for the bitmap viewport
 * `viewport`: the same one when its bitmap fits the canvas cap, else a copy
 * scaled down to the capped bitmap (the canvas's CSS size is not affected,
 * so the page shows the smaller bitmap stretched).
 */
export function cappedBitmapViewport(viewport) {
  const { factor } = cappedBitmapSize(viewport.width, viewport.height);
  return factor < 1 ? viewport.clone({ scale: viewport.scale * factor }) : viewport;
}

/**
 * Render parameters of a page canvas at the bitmap viewport `viewport`
 * (capped, see `cappedBitmapViewport`), in the one annotation mode.
 * `extra` adds or replaces parameters.
 */
export function pageCanvasRenderParams(viewport, extra = {}) {
  return { viewport: cappedBitmapViewport(viewport), annotationMode: pageAnnotationMode(), ...extra };
}

const canvasQueues = new WeakMap();

function queueOf(canvas) {
  let queue = canvasQueues.get(canvas);
  if (!queue) {
    queue = { task: null, tail: Promise.resolve(), sequence: 0 };
    canvasQueues.set(canvas, queue);
  }
  return queue;
}

function isCancellation(error) {
  return error?.name === "RenderingCancelledException";
}

/**
 * Renders `page` (a library page proxy) on `canvas` with `renderParams`
 * (at least `viewport`; the canvas is added). `prepareCanvas`
 * (optional) runs just before the render starts, to resize and clear.
 * Resolves true when rendered, false when a newer request superseded this
 * one or it was cancelled; other render errors reject, and so does a
 * request for a page that failed at load. A render that does not finish
 * within the page limit is stopped, reported (reportLateRender) and
 * rejects as a failed page, unless `limited` is false (the load's build
 * bounds its renders itself).
 * @param {import("pdfjs-dist").PDFPageProxy} page
 * @param {HTMLCanvasElement} canvas
 * @param {object} renderParams
 * @param {(canvas: HTMLCanvasElement) => void} [prepareCanvas]
 * @param {{ limited?: boolean }} [options]
 */
export function renderPdfPageOnCanvas(page, canvas, renderParams, prepareCanvas, { limited = true } = {}) {
  if (isPageFailed(page.pageNumber)) return Promise.reject(failedPageError(page.pageNumber));
  const queue = queueOf(canvas);
  queue.sequence += 1;
  const sequence = queue.sequence;
  queue.task?.cancel();

  const run = async () => {
    if (sequence !== queue.sequence) return false;
    prepareCanvas?.(canvas);
    const task = page.render({ ...renderParams, canvas });
    queue.task = task;
    // The library has asked its worker for the page's drawing. The bitmap's
    // memory is taken now, while the worker prepares it, instead of at the
    // first draw: a page-sized raster costs tens of milliseconds to set up.
    // The library draws only from a later task, so nothing drawn is cleared.
    canvas.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    try {
      await (limited ? withinPageLimit(task.promise) : task.promise);
      return true;
    } catch (error) {
      if (error instanceof PageTimeout) {
        task.cancel();
        reportLateRender(page.pageNumber);
        throw failedPageError(page.pageNumber);
      }
      if (isCancellation(error)) return false;
      throw error;
    } finally {
      if (queue.task === task) queue.task = null;
    }
  };

  const result = queue.tail.then(run);
  // The chain's tail swallows errors so that one failed render never blocks the next.
  queue.tail = result.catch(() => {});
  return result;
}

/** Cancels the render running on `canvas` and every one waiting for its turn. */
export function cancelCanvasRenders(canvas) {
  const queue = canvasQueues.get(canvas);
  if (!queue) return;
  queue.sequence += 1;
  queue.task?.cancel();
}

/**
 * Sizes the bitmap of `canvas` for the bitmap viewport `viewport` (rounded
 * up, at least 1 x 1, within the canvas cap, matching
 * `pageCanvasRenderParams`); setting the size clears it, even to the same
 * size.
 */
export function sizeCanvasBitmap(canvas, viewport) {
  const size = cappedBitmapSize(viewport.width, viewport.height);
  canvas.width = size.width;
  canvas.height = size.height;
}

/** The device pixel ratio, 1 where it is unusable. */
export function devicePixelRatio() {
  const ratio = window.devicePixelRatio;
  return Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
}
