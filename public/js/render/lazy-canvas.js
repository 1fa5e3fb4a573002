// Lazy canvases of long documents: a page box whose canvas was not rendered
// at load is rendered when it comes near the visible area, one page at a
// time with an animation frame between pages, and none while the background
// renders are paused. Every load starts a new generation, so queued renders
// of a replaced document give up.

import { getCurrentPdf, getPagesLoading } from "../state/loaded-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { backgroundRendersAllowed } from "./background-renders.js";
import {
  CSS_UNITS,
  devicePixelRatio,
  pageCanvasRenderParams,
  renderPdfPageOnCanvas,
  sizeCanvasBitmap,
} from "./canvas-render.js";
import { isPageFailed } from "./failed-pages.js";
import { setCssSize } from "./page-box.js";
import { PageTimeout, withinPageLimit } from "./page-limit.js";

export const LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD = 80;
export const LARGE_PDF_EAGER_CANVAS_PAGES = 6;
export const LAZY_PDF_CANVAS_ROOT_MARGIN = "1800px 0px";
const NARROW_LAYOUT = "(max-width: 768px)";
const ZOOM_TOLERANCE = 0.001;

/** @type {{ generation: number, observer: IntersectionObserver | null, queue: { pageBox: HTMLElement, key: string, generation: number }[], queuedKeys: Set<string>, busy: boolean }} */
const lazy = { generation: 0, observer: null, queue: [], queuedKeys: new Set(), busy: false };

/** The current generation; a load or reset increases it. */
export function currentRenderGeneration() {
  return lazy.generation;
}

/** Starts a new generation: disconnects the observer and empties the queue. Answers the new generation. */
export function resetLazyPdfCanvasRendering() {
  lazy.generation += 1;
  lazy.observer?.disconnect();
  lazy.observer = null;
  lazy.queue.length = 0;
  lazy.queuedKeys.clear();
  return lazy.generation;
}

/** The zoom in force. */
export function currentZoomFactor() {
  return getCurrentZoom();
}

/** Sets the render state of a page box and its canvas. */
export function markRenderState(box, state) {
  box.dataset.canvasRenderState = state;
  const canvas = box.querySelector("canvas");
  if (canvas) canvas.dataset.lazyRenderState = state;
}

/**
 * The observer options of "near the visible area": the page area (the
 * window on a narrow layout) widened by the lazy canvases' margin.
 */
export function nearViewOptions() {
  const narrow = window.matchMedia?.(NARROW_LAYOUT).matches === true;
  const root = narrow ? null : document.getElementById("pdf-container");
  return { root, rootMargin: LAZY_PDF_CANVAS_ROOT_MARGIN, threshold: 0 };
}

function ensureObserver() {
  if (lazy.observer) return lazy.observer;
  lazy.observer = new IntersectionObserver((entries) => {
    for (const entry of entries) if (entry.isIntersecting) enqueueLazyPdfCanvasRender(entry.target);
  }, nearViewOptions());
  return lazy.observer;
}

/** Stamps a pending page box with the current generation and watches it; queues it at once without an observer facility. */
export function observeLazyPdfCanvasPage(pageBox) {
  pageBox.dataset.canvasRenderGeneration = String(lazy.generation);
  if (typeof IntersectionObserver !== "function") {
    enqueueLazyPdfCanvasRender(pageBox);
    return;
  }
  ensureObserver().observe(pageBox);
}

/** Queues the lazy render of a page box unless it is rendered, rendering, stale or already queued. */
export function enqueueLazyPdfCanvasRender(pageBox) {
  const state = pageBox.dataset.canvasRenderState;
  if (state === "rendered" || state === "rendering") return;
  const generation = Number(pageBox.dataset.canvasRenderGeneration);
  if (generation !== lazy.generation) return;
  const key = `${generation}:${pageBox.dataset.originalPage}`;
  if (lazy.queuedKeys.has(key)) return;
  lazy.queuedKeys.add(key);
  lazy.queue.push({ pageBox, key, generation });
  runQueue();
}

/** @returns {Promise<void>} */
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

async function runQueue() {
  if (lazy.busy) return;
  lazy.busy = true;
  try {
    while (lazy.queue.length > 0) {
      await backgroundRendersAllowed();
      const item = lazy.queue.shift();
      if (!item) break;
      lazy.queuedKeys.delete(item.key);
      if (item.generation !== lazy.generation) continue;
      await renderPendingPage(item);
      await nextFrame();
    }
  } finally {
    lazy.busy = false;
  }
}

function isStale(item) {
  return item.generation !== lazy.generation || !item.pageBox.isConnected;
}

async function renderPendingPage(item) {
  const { pageBox } = item;
  if (isStale(item) || pageBox.dataset.canvasRenderState === "rendered") return;
  const canvas = pageBox.querySelector("canvas");
  const pdf = getCurrentPdf();
  if (!canvas || !pdf) return;
  const pageNumber = Number(pageBox.dataset.originalPage);
  markRenderState(pageBox, "rendering");
  try {
    const page = await withinPageLimit(pdf.getPage(pageNumber));
    if (isStale(item)) return;
    const rotation = Number(pageBox.querySelector(".textLayer")?.dataset.mainRotation ?? page.rotate) || 0;
    const zoom = currentZoomFactor();
    const bitmap = page.getViewport({ scale: CSS_UNITS * zoom * devicePixelRatio(), rotation });
    const css = page.getViewport({ scale: CSS_UNITS * zoom, rotation });
    const rendered = await renderPdfPageOnCanvas(page, canvas, pageCanvasRenderParams(bitmap), () => {
      sizeCanvasBitmap(canvas, bitmap);
      setCssSize([canvas, pageBox, pageBox.querySelector(".canvasWrapper")], css.width, css.height);
      canvas.dataset.baseWidth = String(css.width / zoom);
      canvas.dataset.baseHeight = String(css.height / zoom);
    });
    if (!rendered) {
      // Stopped or superseded before it drew (a failed page's layers, a
      // newer render of the canvas): unless the other render marked the box,
      // it waits to come into view again, or shows its page failed.
      if (pageBox.dataset.canvasRenderState === "rendering") leaveUnrendered(pageBox, pageNumber);
      return;
    }
    markRenderState(pageBox, "rendered");
    lazy.observer?.unobserve(pageBox);
    if (Math.abs(currentZoomFactor() - zoom) > ZOOM_TOLERANCE) hooks.scheduleRerenderPagesAtZoom(0);
  } catch (error) {
    if (error instanceof PageTimeout) {
      // The worker did not hand over the page, busy elsewhere or replaced
      // meanwhile: the box waits to come into view again.
      leaveUnrendered(pageBox, pageNumber);
      return;
    }
    markRenderState(pageBox, "error");
    console.error(`Failed to lazy-render page ${pageNumber}`, error);
  }
}

// A box whose render did not happen: back to pending and watched again, or
// in the error state when its page failed meanwhile.
function leaveUnrendered(pageBox, pageNumber) {
  if (isPageFailed(pageNumber)) {
    markRenderState(pageBox, "error");
    return;
  }
  markRenderState(pageBox, "pending");
  lazy.observer?.unobserve(pageBox);
  observeLazyPdfCanvasPage(pageBox);
}

const RENDER_WAIT_STEP_MS = 50;
const RENDER_WAIT_LIMIT_MS = 30000;

/**
 * Makes sure a page box's canvas shows its page before someone reads its
 * pixels: a pending canvas is rendered now, a render under way is awaited
 * (at most 30 s). Answers true when the canvas shows the page.
 */
export async function ensurePageCanvasRendered(pageBox) {
  const deadline = Date.now() + RENDER_WAIT_LIMIT_MS;
  let asked = false;
  for (;;) {
    const state = pageBox.dataset.canvasRenderState;
    if (state === "rendered") return true;
    if (state === "error" || !pageBox.isConnected) return false;
    if (state === "pending" && !asked) {
      // A render of the lazy queue may overtake this one; either marks the box.
      asked = true;
      await renderPendingPage({ pageBox, generation: lazy.generation });
      continue;
    }
    // Rendering now, or a page rendered during the load, which is marked
    // once drawn; after the load an unmarked canvas is drawn.
    if (state === undefined && getPagesLoading() === false) return pageBox.querySelector("canvas") !== null;
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, RENDER_WAIT_STEP_MS));
  }
}
