// The time limit of the library's work on one page, and who hears of a
// render after the load that passed it. A leaf module.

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
