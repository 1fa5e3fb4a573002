// A document opened by the library on a worker of its own, for the paths
// that read a document outside the page area (Word, JPG, Print, the
// compression's page check, image extraction, tables, text recognition,
// the search's text). The work on each page runs under the page bound
// (page-limit.js); past it, or on the overlay's Cancel, the worker is ended
// at once, which stops the page's work and frees the memory it held. The
// open document of the page area runs on the shared worker and is never
// touched: its pages and the element maps stay as they were.

import { PDFJS_WORKER_PATH } from "../served-paths.js";
import { PAGE_WORK_TIMEOUT_MS, PageTimeout, pageBoundSentence, withinPageLimit } from "./page-limit.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "./pdfjs-setup.js";
import { WorkCancelled, whenCancelled } from "./work-cancel.js";

/** A page whose work passed the page bound; its message names the page. */
export class PageBoundError extends Error {
  constructor(pageNumber, message) {
    super(message);
    this.name = "PageBoundError";
    this.pageNumber = pageNumber;
  }
}

/** The document could not be opened within the page bound. */
export const OPEN_BOUND_SENTENCE = `The document could not be read within ${Math.round(PAGE_WORK_TIMEOUT_MS / 1000)} s.`;

function workerUrl() {
  // Under the desktop host a worker's address is made absolute with the page's origin.
  return typeof location === "undefined" ? PDFJS_WORKER_PATH : new URL(PDFJS_WORKER_PATH, location.href).href;
}

/**
 * The bytes `data` opened on a worker of their own. Options: `lib` (the
 * library), `options` (more getDocument options, e.g. a password),
 * `signal` (the overlay's Cancel), `limitMs` (the page bound),
 * `createWorker` (the worker's port, for tests). Rejects with
 * WorkCancelled, with the library's error, or with OPEN_BOUND_SENTENCE.
 */
export async function openBoundedDocument(data, settings = {}) {
  const document = new BoundedDocument(data, settings);
  await document.open();
  return document;
}

export class BoundedDocument {
  /**
   * @param {Uint8Array} data
   * @param {{ lib?: any, options?: object, signal?: AbortSignal | null, limitMs?: number,
   *   createWorker?: () => Worker }} [settings]
   */
  constructor(
    data,
    {
      lib = getPdfjsLib(),
      options = {},
      signal = null,
      limitMs = PAGE_WORK_TIMEOUT_MS,
      createWorker = () => new Worker(workerUrl(), { type: "module" }),
    } = {},
  ) {
    // The library takes its input over: a copy stays for opening again.
    this.data = data.slice();
    this.lib = lib;
    this.options = options;
    this.signal = signal;
    this.limitMs = limitMs;
    this.createWorker = createWorker;
    /** @type {Worker | null} */
    this.port = null;
    /** @type {any} */
    this.worker = null;
    /** @type {any} */
    this.task = null;
    /** @type {any} */
    this.pdf = null;
    this.ended = false;
    this.onAbort = () => this.end();
    signal?.addEventListener("abort", this.onAbort, { once: true });
  }

  get numPages() {
    return this.pdf?.numPages ?? 0;
  }

  // `promise`, or WorkCancelled when the signal aborts.
  cancellable(promise) {
    return Promise.race([promise, whenCancelled(this.signal)]);
  }

  /** Opens the document on a new worker (ending the one before). */
  async open() {
    if (this.signal?.aborted) throw new WorkCancelled();
    this.end();
    this.ended = false;
    this.port = this.createWorker();
    this.worker = new this.lib.PDFWorker({ port: this.port });
    this.task = this.lib.getDocument(
      createPdfJsDocumentOptions({ ...this.options, data: this.data.slice(), worker: this.worker }),
    );
    try {
      this.pdf = await this.cancellable(withinPageLimit(this.task.promise, this.limitMs));
    } catch (error) {
      this.end();
      if (error instanceof PageTimeout) throw new Error(OPEN_BOUND_SENTENCE);
      throw error;
    }
  }

  /**
   * `work(page)` for page `pageNumber` (from 1) within the page bound.
   * Past it the worker is ended and the call rejects with a PageBoundError
   * whose message is pageBoundSentence(pageNumber, action, outcome); the
   * caller may `open()` again to go on with other pages. Rejects with
   * WorkCancelled on Cancel, and with the work's own errors.
   * @template T
   * @param {number} pageNumber
   * @param {(page: any) => Promise<T>} work
   * @returns {Promise<T>}
   */
  onPage(pageNumber, work, labels = {}) {
    return this.within(pageNumber, () => this.pdf.getPage(pageNumber).then(work), labels);
  }

  /**
   * `run()`, the reading of page `pageNumber` through this document's
   * `pdf`, within the page bound, as `onPage` does.
   * @template T
   * @param {number} pageNumber
   * @param {() => Promise<T>} run
   * @returns {Promise<T>}
   */
  async within(pageNumber, run, { action = "read", outcome = "was stopped" } = {}) {
    if (this.ended || !this.pdf) throw new WorkCancelled();
    try {
      return await this.cancellable(withinPageLimit(run(), this.limitMs));
    } catch (error) {
      if (!(error instanceof PageTimeout)) throw error;
      this.end();
      throw new PageBoundError(pageNumber, pageBoundSentence(pageNumber, action, outcome));
    }
  }

  /**
   * Ends the worker at once (a stuck worker too) and with it every request
   * in flight; the renders it fed are cancelled. Safe to call again.
   */
  end() {
    if (this.ended) return;
    this.ended = true;
    const { task, worker, port } = this;
    this.task = null;
    this.worker = null;
    this.port = null;
    this.pdf = null;
    // Destroying the loading task cancels the renders of its pages; its
    // answer needs the worker, which is ended right after, so it is not awaited.
    task?.destroy().catch(() => {});
    port?.terminate?.();
    worker?.destroy?.();
  }

  /** Ends the worker and stops listening to the signal. */
  close() {
    this.signal?.removeEventListener("abort", this.onAbort);
    this.end();
  }
}
