// The text and form layers of the pages of a long document that the load
// left without them (see layersAfterLoad): built after the loading overlay
// hides, one page at a time between the window's other tasks, pages near
// the visible area first and then the others in page order. Until the last
// one is built the page boxes count as still loading (the load keeps its
// flag of pages loading up), so the find and the personal-data scans,
// which read every page's spans, wait for them.

import { cancelCanvasRenders } from "../render/canvas-render.js";
import { markPageFailed } from "../render/failed-pages.js";
import { nearViewOptions } from "../render/lazy-canvas.js";
import { completePageBox, requestPageContents } from "../render/page-build.js";
import { PageTimeout, withinPageLimit } from "../render/page-limit.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { announceFailedPage, workerAnswers, yieldToWindow } from "./build-pages.js";

// Pages whose library requests go out ahead of the page being built.
const LOOKAHEAD_PAGES = 8;

// Watches which of the waiting boxes are near the visible area (the lazy
// canvases' margin). Answers {near: Set of boxes, stop()}.
function watchNearBoxes(entries) {
  const near = new Set();
  if (typeof IntersectionObserver !== "function") return { near, stop: () => {} };
  const observer = new IntersectionObserver((changes) => {
    for (const change of changes) {
      if (change.isIntersecting) near.add(change.target);
      else near.delete(change.target);
    }
  }, nearViewOptions());
  for (const { parts } of entries) observer.observe(parts.box);
  return { near, stop: () => observer.disconnect() };
}

// The building of the last load's later layers, settled when it ends.
let building = Promise.resolve();

class LaterLayers {
  constructor({ entries, fontTable, isStale, reopen }) {
    this.fontTable = fontTable;
    this.isStale = isStale;
    this.reopen = reopen;
    this.waiting = [...entries];
    this.requests = new Map(); // entry → promise of its library source
    this.watch = watchNearBoxes(entries);
  }

  // The next entry to build: the first near the visible area, else the
  // first in page order. Boxes no longer in the page area are dropped.
  take() {
    this.waiting = this.waiting.filter((entry) => entry.parts.box.isConnected);
    let index = this.waiting.findIndex((entry) => this.watch.near.has(entry.parts.box));
    if (index < 0) index = 0;
    return this.waiting.splice(index, 1)[0] ?? null;
  }

  // The page of `entry` from the current document with its contents
  // requested (once); the current document changes when a stuck worker
  // was replaced.
  request(entry) {
    let promise = this.requests.get(entry);
    if (!promise) {
      const pdf = getCurrentPdf();
      promise = Promise.resolve(pdf?.getPage(entry.pageNumber)).then((page) => {
        if (!page) throw new Error("No document to read the page from");
        return requestPageContents(page);
      });
      promise.catch(() => {});
      this.requests.set(entry, promise);
    }
    return promise;
  }

  async build(entry) {
    const { parts, pageNumber } = entry;
    for (const next of [entry, ...this.waiting.slice(0, LOOKAHEAD_PAGES)]) this.request(next);
    /** @type {{cancel: () => void} | null} */
    let source = null;
    // The library marks a layer with the page's own rotation; a page the
    // user turned meanwhile keeps its turn.
    const turned = parts.textLayer.dataset.mainRotation;
    const work = (async () => {
      source = await this.request(entry);
      await completePageBox(source, parts, {
        fontTable: this.fontTable,
        annotationStorage: getCurrentPdf()?.annotationStorage,
        isStale: () => this.isStale() || !parts.box.isConnected,
      });
      if (turned !== undefined) {
        for (const layer of [parts.textLayer, parts.annotationLayer]) layer.dataset.mainRotation = turned;
      }
    })();
    try {
      await withinPageLimit(work);
    } catch (error) {
      if (this.isStale()) return;
      /** @type {{cancel: () => void} | null} */ (source)?.cancel();
      work.catch(() => {});
      if (!(error instanceof PageTimeout)) console.error(`Failed to load page ${pageNumber}`, error);
      cancelCanvasRenders(parts.canvas);
      markPageFailed(pageNumber);
      announceFailedPage(pageNumber);
      if (error instanceof PageTimeout && !(await workerAnswers(getCurrentPdf()))) await this.replaceWorker();
    }
  }

  // The worker is stuck: the document is opened again on a new one and
  // the requests made so far are forgotten.
  async replaceWorker() {
    this.requests.clear();
    try {
      await this.reopen();
    } catch (error) {
      console.error("The document could not be opened again on a new worker:", error);
    }
  }

  async run() {
    try {
      for (;;) {
        await yieldToWindow();
        if (this.isStale()) return false;
        const entry = this.take();
        if (!entry) return true;
        await this.build(entry);
      }
    } finally {
      this.watch.stop();
    }
  }
}

/**
 * Builds the layers of the pages `entries` ({pageNumber, parts} from the
 * load's build) after the load: text layer with `fontTable` entries, form
 * layer, edited-text masks. `isStale()` turns true once another load (or a
 * reset) replaced this one: the building then stops. A page the library fails on,
 * or does not finish within the page limit, is failed with a toast and its
 * layers left unbuilt; a stuck worker is replaced. Answers a promise of
 * whether every page was reached (false when stale). `reopen()` opens the
 * shown document again on a new worker and makes it the current one.
 */
export function completeLaterLayers({ entries, fontTable, isStale, reopen }) {
  if (entries.length === 0) return Promise.resolve(true);
  const run = new LaterLayers({ entries, fontTable, isStale, reopen }).run();
  building = run.then(
    () => {},
    () => {},
  );
  return run;
}

/**
 * A promise that settles once the layers the last load left for later are
 * built (or that load was replaced): for the readers of every page's
 * spans that cannot search again afterwards.
 */
export function whenLaterLayersBuilt() {
  return building;
}
