// Building the page boxes of a load. The library's requests of many pages
// are in flight at once (pages, text contents, annotations and the
// canvases rendered at load), while the boxes are completed one after
// another in page order and join the page area in batches. The pages of
// a long document beyond the first ones get their text and form layers
// after the load (later-layers.js).
//
// No page can take the document down: a page whose work does not finish
// within PAGE_WORK_TIMEOUT_MS gets a box in the "error" state and a toast,
// and its requests are stopped. The library's worker is asked a trivial
// question every second meanwhile; when it leaves one unanswered for
// WORKER_STALL_MS it is stuck in one long computation (such as inflating a
// stream without end, which also eats memory while it lasts): it is
// terminated, a new worker installed and the document opened again, and
// the pages that had work in flight are tried alone, one at a time, to
// find the one that stalls it.

import { ensurePageEntries } from "../elements/element-maps.js";
import { hooks } from "../wiring/hooks.js";
import { cancelCanvasRenders } from "../render/canvas-render.js";
import { markPageFailed } from "../render/failed-pages.js";
import {
  LARGE_PDF_EAGER_CANVAS_PAGES,
  LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD,
  markRenderState,
} from "../render/lazy-canvas.js";
import {
  attachPageBox,
  completePageBox,
  failedPageBox,
  pageViewports,
  renderNow,
  requestPageContents,
  requestPageContentsAfterCanvas,
  startPageBox,
} from "../render/page-build.js";
import {
  PAGE_WORK_TIMEOUT_MS,
  PageTimeout,
  WORKER_STALL_MS,
  watchdogs,
  withinPageLimit,
} from "../render/page-limit.js";
import { replacePdfJsWorker } from "../render/pdfjs-setup.js";
import { carryAnnotationStorage } from "./annotation-carry.js";
import { showToast } from "../wiring/classic-globals.js";

export { PAGE_WORK_TIMEOUT_MS, WORKER_STALL_MS };
const WORKER_PING_INTERVAL_MS = 1000;
// Pages whose requests go out ahead of the page being completed.
const LOOKAHEAD_PAGES = 24;
// Completed boxes join the page area in groups of this many.
const ATTACH_BATCH = 16;
// Longest stretch of building before the window gets a turn to paint and
// answer input.
const MAIN_THREAD_SLICE_MS = 10;
// Letter at zoom 1, for a failed page whose size could not be read.
const FALLBACK_SIZE = { width: 816, height: 1056 };
const TOAST_TITLE = "Open";
/**
 * Most pages a document may have to be opened. Every page gets its box
 * before the overlay hides and its layers and thumbnail soon after, a few
 * hundred a second at best: beyond this count the user would wait minutes
 * behind the overlay with no way out, so such a file is refused at once.
 */
export const MAX_PAGE_COUNT = 5000;

/** The refusal of a document with more pages than MAX_PAGE_COUNT. */
export class PageCountRefusal extends Error {
  constructor(pageCount) {
    const count = (n) => n.toLocaleString("en-US");
    super(
      `This PDF has ${count(pageCount)} pages, more than the ${count(MAX_PAGE_COUNT)} pages Quillspan can open. ` +
        "Open a smaller part of it instead.",
    );
    this.name = "PageCountRefusal";
    this.pageCount = pageCount;
  }
}

/** Throws PageCountRefusal when `pdf` (the library's document) has too many pages to open. */
export function refuseTooManyPages(pdf) {
  if (pdf.numPages > MAX_PAGE_COUNT) throw new PageCountRefusal(pdf.numPages);
}

class WorkerStall extends Error {
  constructor() {
    super("The library's worker stopped answering");
    this.name = "WorkerStall";
  }
}

const sleep = (ms) =>
  new Promise((resolve) => {
    setTimeout(resolve, ms);
  });

const within = withinPageLimit;

/** The message of the toast that names a page the library could not read. */
export function failedPageMessage(pageNumber) {
  return `Page ${pageNumber} could not be read and is shown empty. The file may be damaged.`;
}

/** Shows the toast that names page `pageNumber` as not read. */
export function announceFailedPage(pageNumber) {
  showToast(failedPageMessage(pageNumber), "error", { title: TOAST_TITLE });
}

/** Whether the worker of `pdf` answers a trivial request in time. */
export async function workerAnswers(pdf) {
  try {
    await within(pdf.getPageLayout(), watchdogs.workerStallMs);
    return true;
  } catch (error) {
    return !(error instanceof PageTimeout);
  }
}

// Asks the worker of `pdf` a trivial question every second until stopped.
// Answers {stalled, stop}: `stalled` rejects with WorkerStall when one
// question stays unanswered for WORKER_STALL_MS.
function watchWorker(pdf) {
  let stopped = false;
  const stalled = (async () => {
    while (!stopped) {
      if (!(await workerAnswers(pdf)) && !stopped) throw new WorkerStall();
      await sleep(WORKER_PING_INTERVAL_MS);
    }
  })();
  stalled.catch(() => {});
  return {
    stalled,
    stop: () => {
      stopped = true;
    },
  };
}

/**
 * Whether page `pageNumber` of a `pageCount`-page document gets its text
 * and form layers after the loading overlay hides: the pages of a long
 * document beyond those whose canvases render at load. Their boxes, sizes
 * and element nodes are built with the others.
 */
export function layersAfterLoad(pageNumber, pageCount) {
  return pageCount > LARGE_PDF_LAZY_CANVAS_PAGE_THRESHOLD && pageNumber > LARGE_PDF_EAGER_CANVAS_PAGES;
}

/** Lets the window's other tasks run (input, painting) before going on. */
export function yieldToWindow() {
  if (typeof globalThis.scheduler?.yield === "function") return globalThis.scheduler.yield();
  return new Promise((/** @type {(value?: void) => void} */ resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

// A hidden window runs no animation frames, and one that is covered or
// minimised may run none either: the wait ends at once in the first case
// and after this long in the second.
const PAINT_WAIT_MS = 1000;

/**
 * Resolves in the task after the next frame's rendering steps, once what
 * the page holds now has been painted; at once in a hidden window, and at
 * most PAINT_WAIT_MS later when no frame comes.
 */
export function afterNextPaint() {
  if (document.visibilityState === "hidden") return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, PAINT_WAIT_MS);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve, 0);
    });
  });
}

const isStall = (error) => error instanceof PageTimeout || error instanceof WorkerStall;

// One load's building of page boxes; see the top of the module.
class PageBuild {
  constructor({ pdf, reopen, isStale, modeTool, fontTable, container, onFirstPage = () => {}, later = null }) {
    this.pdf = pdf;
    /** @type {() => Promise<any>} */
    this.reopen = reopen;
    /** @type {() => boolean} */
    this.isStale = isStale;
    this.modeTool = modeTool;
    this.fontTable = fontTable;
    /** @type {HTMLElement} */
    this.container = container;
    /** @type {() => unknown} */
    this.onFirstPage = onFirstPage;
    this.later = later; // pages whose layers come after the load, or null
    this.count = pdf.numPages;
    this.sources = new Map(); // page number → promise of {source, parts}
    this.busy = new Map(); // page number → library requests in flight
    this.built = new Map(); // page number → parts of a completed box
    this.doomed = new Set(); // pages found to stall the worker before their turn
    this.alone = new Set(); // pages to try with nothing else in flight
    this.batch = [];
    this.lastSize = null;
    this.sliceStart = performance.now();
    this.watch = watchWorker(pdf);
  }

  // `promise` within the page limit, or until the worker stalls.
  guard(promise) {
    return Promise.race([within(promise, watchdogs.pageWorkMs), this.watch.stalled]);
  }

  // A `track(promise)` that counts the requests of `pageNumber` in flight.
  tracker(pageNumber) {
    const busy = this.busy;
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
  }

  // Whether the layers of `pageNumber` are left for after the load.
  leavesLayers(pageNumber) {
    return this.later !== null && layersAfterLoad(pageNumber, this.count);
  }

  // Sends the library's requests of `pageNumber` (once) and starts its box:
  // the canvas's render goes first, as the worker answers requests in turn.
  // A page whose layers come after the load asks for its page only.
  prepare(pageNumber) {
    if (this.sources.has(pageNumber)) return this.sources.get(pageNumber);
    const track = this.tracker(pageNumber);
    const promise = (async () => {
      const page = await track(this.pdf.getPage(pageNumber));
      const parts = startPageBox({ page }, this.count, this.modeTool, track);
      if (this.leavesLayers(pageNumber)) return { source: { page, cancel: () => {} }, parts };
      // Nothing else is asked of the worker while page 1 is drawn.
      if (pageNumber === 1) return { source: requestPageContentsAfterCanvas(page, parts, track), parts };
      return { source: requestPageContents(page, track), parts };
    })();
    promise.catch(() => {});
    this.sources.set(pageNumber, promise);
    return promise;
  }

  // Puts the completed boxes waiting in the batch into the page area at once.
  flush() {
    if (this.batch.length === 0) return;
    const items = this.batch;
    this.batch = [];
    const fragment = document.createDocumentFragment();
    for (const item of items) {
      if (item.page) attachPageBox(item.parts, item.page, (box) => fragment.appendChild(box));
      else fragment.appendChild(item.parts.box);
    }
    this.container.appendChild(fragment);
    for (const { parts, pageNumber } of items) this.finishPage(parts, pageNumber);
  }

  finishPage(parts, pageNumber) {
    ensurePageEntries(pageNumber);
    hooks.attachPageToolHandlers(parts.box, pageNumber);
  }

  failPage(pageNumber, cssViewport) {
    markPageFailed(pageNumber);
    const parts = failedPageBox(pageNumber, {
      cssViewport,
      fallbackSize: this.lastSize ?? FALLBACK_SIZE,
      modeTool: this.modeTool,
    });
    this.batch.push({ parts, page: null, pageNumber });
    announceFailedPage(pageNumber);
  }

  // Completes page `pageNumber`; answers its parts. `holder.entry` receives
  // its source and parts as soon as they exist, so that they can be stopped.
  async complete(pageNumber, holder) {
    const { source, parts } = await this.prepare(pageNumber);
    holder.entry = { source, parts };
    if (pageNumber === 1) {
      // The first page shows as soon as its canvas is drawn, and the window
      // paints it before its layers, the other pages and pdf-lib's reading
      // of the file take the main thread.
      await parts.rendered;
      if (!parts.abandoned && !this.isStale()) {
        attachPageBox(parts, source.page, (box) => this.container.appendChild(box));
        parts.attached = true;
        await afterNextPaint();
      }
    }
    if (this.leavesLayers(pageNumber)) {
      hooks.buildPageElementNodes(parts.box, pageNumber);
      parts.layersLater = true;
      return parts;
    }
    await completePageBox(source, parts, {
      fontTable: this.fontTable,
      annotationStorage: this.pdf.annotationStorage,
      isStale: () => this.isStale() || parts.abandoned,
    });
    return parts;
  }

  // Stops the requests of an abandoned page and takes its box away.
  stop(holder) {
    const entry = holder.entry;
    if (!entry) return;
    entry.parts.abandoned = true;
    entry.source.cancel();
    cancelCanvasRenders(entry.parts.canvas);
    entry.parts.box.remove();
  }

  // A new worker and the document opened again on it; requests of pages not
  // yet completed are made anew.
  async restart() {
    const old = this.pdf;
    this.watch.stop();
    replacePdfJsWorker([old]);
    this.busy = new Map();
    this.sources.clear();
    this.pdf = await within(this.reopen(), watchdogs.pageWorkMs);
    // The form widgets of the pages built so far write to the old document.
    carryAnnotationStorage(old.annotationStorage, this.pdf.annotationStorage);
    this.watch = watchWorker(this.pdf);
    old.destroy().catch(() => {});
  }

  // Blames page `pageNumber` for a render that did not finish.
  failRender(pageNumber, parts) {
    cancelCanvasRenders(parts.canvas);
    markRenderState(parts.box, "error");
    markPageFailed(pageNumber);
    announceFailedPage(pageNumber);
  }

  // Tries suspect `pageNumber` with nothing else in flight: a completed page
  // renders its canvas again; a page still to come fetches what it needs.
  // Answers whether it finished in time; when it did not, the page is
  // failed (or doomed, to fail at its turn) and a stalled worker replaced.
  async tryAlone(pageNumber) {
    const built = this.built.get(pageNumber);
    try {
      if (built) {
        const page = await this.guard(this.pdf.getPage(pageNumber));
        built.rendered = renderNow(page, built, pageViewports(page).bitmapViewport);
        await this.guard(built.rendered);
      } else {
        const { source, parts } = await this.guard(this.prepare(pageNumber));
        await this.guard(Promise.all([source.textContent, source.annotations, parts.rendered]));
      }
      return true;
    } catch (error) {
      if (!isStall(error)) return true;
      if (built) this.failRender(pageNumber, built);
      else this.doomed.add(pageNumber);
      if (error instanceof WorkerStall || !(await workerAnswers(this.pdf))) await this.restart();
      return false;
    }
  }

  // Page `pageNumber` did not finish in time, or the worker stalled while
  // the build waited for it. Answers "failed" when it is to blame, "retry"
  // when another page stalled the worker, "stale" when the load was replaced.
  async afterStall(pageNumber, holder, error) {
    this.stop(holder);
    if (error instanceof PageTimeout && (await workerAnswers(this.pdf))) return "failed";
    const suspects = [...this.busy.keys()].filter((n) => n !== pageNumber).sort((a, b) => a - b);
    await this.restart();
    // When every other page with work in flight passes alone, this one is
    // to blame without being tried again (which would stall the new worker).
    let othersFine = true;
    for (const suspect of suspects) {
      if (this.isStale()) return "stale";
      if (!(await this.tryAlone(suspect))) othersFine = false;
    }
    if (othersFine) return "failed";
    this.alone.add(pageNumber);
    return "retry";
  }

  // Builds page `pageNumber`; answers "built", "failed", "retry" or "stale".
  async buildPage(pageNumber) {
    // The first page goes alone, so that nothing delays its canvas.
    const ahead = pageNumber === 1 || this.alone.has(pageNumber) ? 0 : LOOKAHEAD_PAGES;
    for (let n = pageNumber; n <= Math.min(this.count, pageNumber + ahead); n++) {
      if (!this.doomed.has(n)) this.prepare(n);
    }
    /** @type {{ entry: { source: { page: import("pdfjs-dist").PDFPageProxy } } | null }} */
    const holder = { entry: null };
    try {
      const parts = await this.guard(this.complete(pageNumber, holder));
      if (this.isStale()) return "stale";
      this.built.set(pageNumber, parts);
      if (parts.layersLater) this.later.push({ pageNumber, parts });
      this.lastSize = { width: parseFloat(parts.box.style.width), height: parseFloat(parts.box.style.height) };
      if (parts.attached) this.finishPage(parts, pageNumber);
      else if (holder.entry) this.batch.push({ parts, page: holder.entry.source.page, pageNumber });
      return "built";
    } catch (error) {
      if (this.isStale()) return "stale";
      if (isStall(error)) {
        const outcome = await this.afterStall(pageNumber, holder, error);
        if (outcome !== "failed") return outcome;
      } else {
        this.stop(holder);
        console.error(`Failed to load page ${pageNumber}`, error);
      }
      const page = holder.entry?.source.page;
      this.failPage(pageNumber, page ? pageViewports(page).cssViewport : null);
      return "failed";
    }
  }

  // Waits for the canvases rendered at load, each within the limit. A render
  // that does not finish while the worker answers is stopped and its page
  // failed; when the worker stalls, it is replaced and the renders still
  // unfinished are tried one at a time.
  async settleRenders() {
    let alone = false;
    for (const [pageNumber, parts] of this.built) {
      if (this.isStale()) return;
      if (alone) {
        if (parts.box.dataset.canvasRenderState === "rendering") await this.tryAlone(pageNumber);
        continue;
      }
      try {
        await this.guard(parts.rendered);
      } catch (error) {
        if (!isStall(error)) continue;
        if (error instanceof PageTimeout && (await workerAnswers(this.pdf))) {
          this.failRender(pageNumber, parts);
          continue;
        }
        await this.restart();
        alone = true;
        await this.tryAlone(pageNumber);
      }
    }
  }

  // Yields to the window once the current stretch of work is long enough.
  async yieldWhenDue() {
    if (performance.now() - this.sliceStart < MAIN_THREAD_SLICE_MS) return;
    await yieldToWindow();
    this.sliceStart = performance.now();
  }

  async run() {
    try {
      let pageNumber = 1;
      while (pageNumber <= this.count) {
        await this.yieldWhenDue();
        if (this.isStale()) return false;
        if (this.doomed.has(pageNumber)) {
          this.failPage(pageNumber, null);
        } else {
          const outcome = await this.buildPage(pageNumber);
          if (outcome === "stale") return false;
          if (outcome === "retry") continue;
          this.alone.delete(pageNumber);
        }
        if (this.batch.length >= ATTACH_BATCH) this.flush();
        if (pageNumber === 1) this.onFirstPage();
        pageNumber += 1;
      }
      this.flush();
      await this.settleRenders();
      return !this.isStale();
    } finally {
      this.watch.stop();
    }
  }
}

/**
 * Builds one page box per page of `pdf` into `container`. With a `later`
 * list, the pages whose layers come after the load (layersAfterLoad) are
 * built without them and listed there as {pageNumber, parts}, in page
 * order, for completeLaterLayers. `reopen()`
 * opens the document again on a new worker and answers it (the caller
 * makes it the current document). `isStale()` turns true when a newer load
 * replaced this one. `modeTool` is the remembered tool's id and
 * `fontTable` the load's; `onFirstPage()` is called once page 1 is shown
 * (or failed). Answers false when the load became stale, else true;
 * rejects only when the document cannot be opened again.
 */
export function buildPages(options) {
  return new PageBuild(options).run();
}
