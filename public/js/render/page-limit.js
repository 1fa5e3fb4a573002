// The bound of the library's work on one page, and who hears of a render
// after the load that passed it. A leaf module.
//
// One rule for every path that asks the library for a page (the page area,
// thumbnails, Word, JPG, Print, the compression's page checks and its
// rasterisation, image extraction, tables, text recognition's page image,
// the search's text): the work on one page gets PAGE_WORK_TIMEOUT_MS. The
// library has no cap on the memory of its worker, and a hostile page grows
// it for as long as the work lasts (a pattern that paints itself, forms
// nested without end, a font program that inflates to gigabytes), so the
// bound in memory is the same limit in time: the work runs in a worker that
// is ended when the limit passes, which frees all it held. Past the limit the
// page is skipped with a sentence naming it (pageBoundSentence), or the
// operation refused when it cannot go on without that page.

/** Longest time the library may take over one page's work. */
export const PAGE_WORK_TIMEOUT_MS = 15000;
/** Longest time a working worker leaves a trivial request unanswered. */
export const WORKER_STALL_MS = 5000;

/**
 * The watchdogs' limits in force: the page limit (`pageWorkMs`) and the
 * stalled-worker limit (`workerStallMs`). Only the tests change them
 * (setWatchdogs, on the test object), so that a hostile file is given up
 * on in a second or two instead of the full limits.
 */
export const watchdogs = { pageWorkMs: PAGE_WORK_TIMEOUT_MS, workerStallMs: WORKER_STALL_MS };

/**
 * Sets the watchdogs' limits named in `limits` (whole milliseconds, above
 * zero); a limit not named is left as it is, and `setWatchdogs()` brings
 * back both defaults. Throws a TypeError on any other value.
 * @param {{pageWorkMs?: number, workerStallMs?: number}} [limits]
 */
export function setWatchdogs(limits) {
  if (limits === undefined) {
    watchdogs.pageWorkMs = PAGE_WORK_TIMEOUT_MS;
    watchdogs.workerStallMs = WORKER_STALL_MS;
    return;
  }
  for (const key of /** @type {const} */ (["pageWorkMs", "workerStallMs"])) {
    const value = limits[key];
    if (value === undefined) continue;
    if (!Number.isInteger(value) || value <= 0) throw new TypeError(`${key} must be a whole number of ms above 0`);
    watchdogs[key] = value;
  }
}

/**
 * The sentence that names a page whose work passed the limit: `action` is
 * what the page was read for ("convert", "draw", ...), `outcome` what
 * became of it ("was left out", "stopped the export").
 */
export function pageBoundSentence(pageNumber, action, outcome) {
  return `Page ${pageNumber} took longer than ${Math.round(PAGE_WORK_TIMEOUT_MS / 1000)} s to ${action} and ${outcome}.`;
}

/** The library's work on a page did not finish within the limit. */
export class PageTimeout extends Error {
  constructor() {
    super("The page did not finish in time");
    this.name = "PageTimeout";
  }
}

/** `promise`, or a PageTimeout rejection after `ms` (the page limit in force by default). */
export function withinPageLimit(promise, ms = watchdogs.pageWorkMs) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new PageTimeout()), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

let lateRenderHandler = null;

/** Installs `handler(pageNumber)`, told of every limited render that passed the limit (and was stopped). */
export function onLateRender(handler) {
  lateRenderHandler = handler;
}

/** Tells the installed handler that the render of original page `pageNumber` passed the limit. */
export function reportLateRender(pageNumber) {
  lateRenderHandler?.(pageNumber);
}
