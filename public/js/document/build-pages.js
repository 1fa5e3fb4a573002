// Building the page boxes of a load. The library's requests of many pages
// are in flight at once (pages, text contents, annotations and the
// canvases rendered at load), while the boxes are completed one after
// another in page order and join the page area in batches.
//
// No page can take the document down: a page whose work does not finish
// within PAGE_WORK_TIMEOUT_MS gets a box in the "error" state and a toast,
// and its requests are stopped. When the library's worker itself no longer
// answers (stuck in one long computation, such as inflating a stream
// without end), it is terminated, a new worker installed and the document
// opened again; the pages that had work in flight are then tried alone,
// one at a time, to find the one that stalls it.

import { ensurePageEntries } from "../elements/element-maps.js";
import { cancelCanvasRenders } from "../render/canvas-render.js";
import { markPageFailed } from "../render/failed-pages.js";
import { markRenderState } from "../render/lazy-canvas.js";
import {
  attachPageBox, completePageBox, failedPageBox, pageViewports, prefetchPage, renderNow, startPageBox,
} from "../render/page-build.js";
import { replacePdfJsWorker } from "../render/pdfjs-setup.js";
import { laterParts } from "../wiring/later-parts.js";

/** Longest time the library may take over one page's work. */
export const PAGE_WORK_TIMEOUT_MS = 15000;
/** Longest time a responsive worker takes to answer a trivial request. */
const WORKER_PING_TIMEOUT_MS = 3000;
// Pages whose requests go out ahead of the page being completed.
const LOOKAHEAD_PAGES = 24;
// Completed boxes join the page area in groups of this many.
const ATTACH_BATCH = 16;
// Letter at zoom 1, for a failed page whose size could not be read.
const FALLBACK_SIZE = { width: 816, height: 1056 };
const TOAST_TITLE = "Open";

class PageTimeout extends Error {
  constructor() {
    super("The page did not finish in time");
    this.name = "PageTimeout";
  }
}

// `promise`, or a PageTimeout rejection after `ms`.
function within(promise, ms) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new PageTimeout()), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** The message of the toast that names a page the library could not read. */
export function failedPageMessage(pageNumber) {
  return `Page ${pageNumber} could not be read and is shown empty. The file may be damaged.`;
}

function announceFailedPage(pageNumber) {
  window.showToast?.(failedPageMessage(pageNumber), "error", { title: TOAST_TITLE });
}

// Whether the worker answers a trivial request in time.
async function workerAnswers(pdf) {
  try {
    await within(pdf.getPageLayout(), WORKER_PING_TIMEOUT_MS);
    return true;
  } catch (error) {
    return !(error instanceof PageTimeout);
  }
}

/**
 * Builds one page box per page of `pdf` into `container`. `reopen()`
 * opens the document again on a new worker and answers it (the caller
 * makes it the current document). `isStale()` turns true when a newer load
 * replaced this one. `modeTool` is the remembered tool's id and
 * `fontTable` the load's. Answers false when the load became stale, else
 * true; rejects only when the document cannot be opened again.
 */
export async function buildPages({ pdf, reopen, isStale, modeTool, fontTable, container }) {
  const count = pdf.numPages;
  const run = {
    pdf,
    sources: new Map(), // page number → promise of {source, parts}
    busy: new Map(), // page number → library requests in flight
    built: new Map(), // page number → parts of a completed box
    doomed: new Set(), // pages found to stall the worker before their turn
    alone: new Set(), // pages to try with nothing else in flight
    batch: [],
    lastSize: null,
  };
  const failPage = (pageNumber, cssViewport) => {
    markPageFailed(pageNumber);
    const parts = failedPageBox(pageNumber, { cssViewport, fallbackSize: run.lastSize ?? FALLBACK_SIZE, modeTool });
    run.batch.push({ parts, page: null, pageNumber });
    announceFailedPage(pageNumber);
  };

  const track = (pageNumber) => {
    const busy = run.busy;
    return (promise) => {
      busy.set(pageNumber, (busy.get(pageNumber) ?? 0) + 1);
      const settle = () => {
        const left = (busy.get(pageNumber) ?? 1) - 1;
        if (left > 0) busy.set(pageNumber, left);
        else busy.delete(pageNumber);
      };
      promise.then(settle, settle);
      return promise;
    };
  };
  const prepare = (pageNumber) => {
    if (run.sources.has(pageNumber)) return run.sources.get(pageNumber);
    const promise = (async () => {
      const source = await prefetchPage(run.pdf, pageNumber, track(pageNumber));
      return { source, parts: startPageBox(source, count, modeTool, track(pageNumber)) };
    })();
    promise.catch(() => {});
    run.sources.set(pageNumber, promise);
    return promise;
  };

  const flush = () => {
    if (run.batch.length === 0) return;
    const items = run.batch;
    run.batch = [];
    const fragment = document.createDocumentFragment();
    for (const item of items) {
      if (item.page) attachPageBox(item.parts, item.page, (box) => fragment.appendChild(box));
      else fragment.appendChild(item.parts.box);
    }
    container.appendChild(fragment);
    for (const { parts, pageNumber } of items) {
      ensurePageEntries(pageNumber);
      laterParts.attachPageToolHandlers(parts.box, pageNumber);
    }
  };

  // Completes page `pageNumber`; answers its parts. Leaves `abandoned` set
  // on the parts when the caller gave up on it, so that it stops.
  const complete = async (pageNumber, holder) => {
    const { source, parts } = await prepare(pageNumber);
    holder.entry = { source, parts };
    if (pageNumber === 1) {
      await parts.rendered;
      if (!parts.abandoned && !isStale()) {
        attachPageBox(parts, source.page, (box) => container.appendChild(box));
        parts.attached = true;
      }
    }
    await completePageBox(source, parts, {
      fontTable, annotationStorage: run.pdf.annotationStorage, isStale: () => isStale() || parts.abandoned,
    });
    return parts;
  };

  const stop = (holder) => {
    const entry = holder.entry;
    if (!entry) return;
    entry.parts.abandoned = true;
    entry.source.cancel();
    cancelCanvasRenders(entry.parts.canvas);
    entry.parts.box.remove();
  };

  // A new worker and the document opened again on it; requests of pages not
  // yet completed are made anew.
  const restart = async () => {
    const old = run.pdf;
    replacePdfJsWorker();
    run.busy = new Map();
    run.sources.clear();
    run.pdf = await within(reopen(), PAGE_WORK_TIMEOUT_MS);
    old.destroy().catch(() => {});
  };

  // Tries suspect `pageNumber` with nothing else in flight. A completed page
  // renders its canvas again; a page still to come fetches what it needs.
  // Answers whether it finished in time.
  const tryAlone = async (pageNumber) => {
    const built = run.built.get(pageNumber);
    try {
      if (built) {
        const page = await within(run.pdf.getPage(pageNumber), PAGE_WORK_TIMEOUT_MS);
        built.rendered = renderNow(page, built, pageViewports(page).bitmapViewport);
        await within(built.rendered, PAGE_WORK_TIMEOUT_MS);
      } else {
        const { source, parts } = await within(prepare(pageNumber), PAGE_WORK_TIMEOUT_MS);
        await within(Promise.all([source.textContent, source.annotations, parts.rendered]), PAGE_WORK_TIMEOUT_MS);
      }
      return true;
    } catch (error) {
      if (!(error instanceof PageTimeout)) return true;
      if (built) {
        cancelCanvasRenders(built.canvas);
        markRenderState(built.box, "error");
        markPageFailed(pageNumber);
        announceFailedPage(pageNumber);
      } else {
        run.doomed.add(pageNumber);
      }
      await restart();
      return false;
    }
  };

  // Page `pageNumber` did not finish in time. Answers "failed" when it is to
  // blame, "retry" when another page stalled the worker.
  const afterTimeout = async (pageNumber, holder) => {
    stop(holder);
    if (await workerAnswers(run.pdf)) return "failed";
    const suspects = [...run.busy.keys()].filter((n) => n !== pageNumber).sort((a, b) => a - b);
    await restart();
    let othersFine = true;
    for (const suspect of suspects) {
      if (isStale()) return "stale";
      if (!(await tryAlone(suspect))) othersFine = false;
    }
    if (othersFine) return "failed";
    run.alone.add(pageNumber);
    return "retry";
  };

  let pageNumber = 1;
  while (pageNumber <= count) {
    if (isStale()) return false;
    if (run.doomed.has(pageNumber)) {
      failPage(pageNumber, null);
      pageNumber += 1;
      continue;
    }
    // The first page goes alone, so that nothing delays its canvas.
    const ahead = pageNumber === 1 || run.alone.has(pageNumber) ? 0 : LOOKAHEAD_PAGES;
    for (let n = pageNumber; n <= Math.min(count, pageNumber + ahead); n++) if (!run.doomed.has(n)) prepare(n);
    const holder = { entry: null };
    let outcome = "built";
    try {
      const parts = await within(complete(pageNumber, holder), PAGE_WORK_TIMEOUT_MS);
      if (isStale()) return false;
      run.built.set(pageNumber, parts);
      run.lastSize = { width: parseFloat(parts.box.style.width), height: parseFloat(parts.box.style.height) };
      if (parts.attached) {
        ensurePageEntries(pageNumber);
        laterParts.attachPageToolHandlers(parts.box, pageNumber);
      } else {
        run.batch.push({ parts, page: holder.entry.source.page, pageNumber });
      }
    } catch (error) {
      if (isStale()) return false;
      if (error instanceof PageTimeout) outcome = await afterTimeout(pageNumber, holder);
      else {
        stop(holder);
        console.error(`Failed to load page ${pageNumber}`, error);
        outcome = "failed";
      }
    }
    if (outcome === "stale") return false;
    if (outcome === "retry") continue;
    if (outcome === "failed") {
      const page = holder.entry?.source.page;
      failPage(pageNumber, page ? pageViewports(page).cssViewport : null);
    }
    run.alone.delete(pageNumber);
    if (run.batch.length >= ATTACH_BATCH) flush();
    pageNumber += 1;
  }
  flush();
  await settleRenders(run, { isStale, tryAlone, restart });
  return !isStale();
}

// Waits for the canvases rendered at load, each within the limit. A render
// that does not finish is stopped; when the worker no longer answers, it is
// replaced and the remaining renders are tried one at a time.
async function settleRenders(run, { isStale, tryAlone, restart }) {
  let alone = false;
  for (const [pageNumber, parts] of run.built) {
    if (isStale()) return;
    if (alone) {
      if (parts.box.dataset.canvasRenderState === "rendering") await tryAlone(pageNumber);
      continue;
    }
    try {
      await within(parts.rendered, PAGE_WORK_TIMEOUT_MS);
    } catch (error) {
      if (!(error instanceof PageTimeout)) continue;
      cancelCanvasRenders(parts.canvas);
      markRenderState(parts.box, "error");
      markPageFailed(pageNumber);
      announceFailedPage(pageNumber);
      if (!(await workerAnswers(run.pdf))) {
        await restart();
        alone = true;
      }
    }
  }
}
