// The time limit of the library's work on one page, and who hears of a
// render after the load that passed it. A leaf module.

/** Longest time the library may take over one page's work. */
export const PAGE_WORK_TIMEOUT_MS = 15000;

/** The library's work on a page did not finish within the limit. */
export class PageTimeout extends Error {
  constructor() {
    super("The page did not finish in time");
    this.name = "PageTimeout";
  }
}

/** `promise`, or a PageTimeout rejection after `ms` (the page limit by default). */
export function withinPageLimit(promise, ms = PAGE_WORK_TIMEOUT_MS) {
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
