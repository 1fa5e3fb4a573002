// When thumbnails render: one per idle period of the webview, in turn, and
// none while the background renders are paused. Long documents render
// their first thumbnails at once and the others only as they come near the
// pane's visible part, the one nearest the middle of the view first; one
// that leaves the view's reach before its turn is dropped again, so that
// scrolling far does not leave the thumbnails in view waiting behind every
// one passed on the way. A rebuilt pane makes the work of the previous one
// give up (render generation).

import { backgroundRendersAllowed } from "../render/background-renders.js";
import { pane, paneNode, thumbnailsInPane } from "./pane-state.js";
import { renderThumbnail } from "./thumbnail-render.js";

/** Above this page count only the first thumbnails render without being near the view. */
export const LARGE_PDF_THUMBNAIL_THRESHOLD = 80;
export const LARGE_PDF_EAGER_PREVIEW_THUMBNAILS = 12;
const LAZY_THUMBNAIL_ROOT_MARGIN = "800px 0px";
const IDLE_DEADLINE_MS = 120;

const queue = { items: [], queued: new Set(), rendered: new WeakSet(), running: false, observer: null, pdf: null };

function nextIdle() {
  return new Promise((resolve) => {
    if (typeof window.requestIdleCallback === "function")
      window.requestIdleCallback(() => resolve(), { timeout: IDLE_DEADLINE_MS });
    else setTimeout(resolve, 0);
  });
}

// A document that was replaced (reload, append) or closed while its
// thumbnails were still rendering: its pending work is dropped, not failed.
const isClosed = (pdf) => pdf?.loadingTask?.destroyed === true;

// The queued thumbnail nearest the middle of the pane's visible part, taken
// off the queue.
function takeNearest() {
  const view = paneNode()?.getBoundingClientRect();
  let index = 0;
  if (view && queue.items.length > 1) {
    const middle = view.top + view.height / 2;
    let best = Infinity;
    queue.items.forEach((item, at) => {
      const rect = item.getBoundingClientRect();
      const distance = Math.abs(rect.top + rect.height / 2 - middle);
      if (distance < best) [best, index] = [distance, at];
    });
  }
  const [item] = queue.items.splice(index, 1);
  queue.queued.delete(item);
  return item;
}

async function renderOne(item, generation) {
  const original = Number(item.dataset.originalPage);
  const pdf = queue.pdf;
  const isStale = () => generation !== pane.renderGeneration || !item.isConnected || queue.pdf !== pdf || isClosed(pdf);
  if (isStale()) return;
  try {
    if (await renderThumbnail(pdf, original, item.querySelector("canvas"), { isStale })) {
      queue.rendered.add(item);
      item.dataset.thumbnailState = "rendered";
      queue.observer?.unobserve(item);
    }
  } catch (error) {
    if (!isStale()) console.error(`[Preview] Failed to render page ${original}`, error);
  }
}

async function runQueue(generation) {
  if (queue.running) return;
  queue.running = true;
  try {
    while (queue.items.length > 0 && generation === pane.renderGeneration) {
      await nextIdle();
      await backgroundRendersAllowed();
      if (queue.items.length === 0) break;
      const item = takeNearest();
      if (generation === pane.renderGeneration && !queue.rendered.has(item)) await renderOne(item, generation);
    }
  } finally {
    queue.running = false;
  }
  // Work queued by a newer pane while this run was finishing.
  if (queue.items.length > 0 && generation !== pane.renderGeneration) runQueue(pane.renderGeneration);
}

/** Queues `item`'s render (once) and starts the runner. */
export function enqueueThumbnailRender(item) {
  if (queue.rendered.has(item) || queue.queued.has(item)) return;
  queue.items.push(item);
  queue.queued.add(item);
  runQueue(pane.renderGeneration);
}

// A thumbnail that left the view's reach before its turn waits until it comes back.
function dequeueThumbnailRender(item) {
  if (!queue.queued.has(item)) return;
  queue.queued.delete(item);
  queue.items.splice(queue.items.indexOf(item), 1);
}

/** Stops the lazy observer and forgets the queued work (the pane is being rebuilt or emptied). */
export function resetThumbnailRendering() {
  queue.observer?.disconnect();
  queue.observer = null;
  queue.items = [];
  queue.queued.clear();
}

function observeLazily(items) {
  if (typeof IntersectionObserver !== "function") {
    items.forEach(enqueueThumbnailRender);
    return;
  }
  queue.observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (entry.isIntersecting) enqueueThumbnailRender(entry.target);
        else dequeueThumbnailRender(entry.target);
      }
    },
    { root: paneNode(), rootMargin: LAZY_THUMBNAIL_ROOT_MARGIN, threshold: 0 },
  );
  for (const item of items) queue.observer.observe(item);
}

/**
 * Renders the thumbnails `items` of `pdf` in the background: all in turn,
 * or, above 80 pages, the first 12 in turn and the others as they come
 * within 800 px of the pane's visible part.
 */
export function scheduleThumbnailRenders(pdf, items) {
  queue.pdf = pdf;
  if (items.length <= LARGE_PDF_THUMBNAIL_THRESHOLD) {
    items.forEach(enqueueThumbnailRender);
    return;
  }
  items.slice(0, LARGE_PDF_EAGER_PREVIEW_THUMBNAILS).forEach(enqueueThumbnailRender);
  observeLazily(items.slice(LARGE_PDF_EAGER_PREVIEW_THUMBNAILS));
}

/**
 * The pane's document `old` was opened again as `again` on a new worker
 * (the old one stopped answering and `old` is closed): the thumbnails not
 * yet drawn render from `again`, scheduled as for a new pane; the drawn
 * ones stay. Another pane's document is left alone.
 */
export function followReopenedDocument(old, again) {
  if (!old || !again || queue.pdf !== old) return;
  resetThumbnailRendering();
  scheduleThumbnailRenders(again, thumbnailsInPane());
}
