// For tests that check that something does not happen: instead of a fixed
// pause, the page's own idle periods are counted until it has nothing more
// to do.

import { timeScale } from "../../support/timing.mjs";

// An idle period takes a few frames; a page that finds none for this long
// (scaled by the machine's load) stays busy, and the wait fails saying so
// instead of running on to the test's own limit.
const IDLE_PERIOD_LIMIT_MS = 20_000;

// One idle period of the page: two animation frames (observers of a scroll
// or a resize have fired and what they queued has started), then the next
// moment the page's main thread has nothing to run.
async function idlePeriod() {
  for (let frame = 0; frame < 2; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => requestIdleCallback(resolve));
}

// `idle` (the page's idle period) within the limit; the error names what the probe last answered.
async function withinIdleLimit(idle, lastAnswer) {
  const limit = Math.round(IDLE_PERIOD_LIMIT_MS * timeScale());
  idle.catch(() => {});
  let timer;
  const stalled = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the page found no idle moment in ${limit} ms; it last reported ${lastAnswer}`)),
      limit,
    );
  });
  try {
    await Promise.race([idle, stalled]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Waits until `probe()` (resolving to a JSON value such as {renders, busy})
 * answers the same over `idlePeriods` idle periods in a row and never with
 * `busy` true: work a scroll or a load queued has started and ended by
 * then, since queued work starts in the next frame or idle period.
 */
export async function waitUntilQuiet(page, probe, { idlePeriods = 3 } = {}) {
  let last = JSON.stringify(await probe());
  let quiet = 0;
  while (quiet < idlePeriods) {
    await withinIdleLimit(page.evaluate(idlePeriod), last);
    const answer = await probe();
    const now = JSON.stringify(answer);
    quiet = now === last && answer?.busy !== true ? quiet + 1 : 0;
    last = now;
  }
}

/**
 * Counts the rendering library's page renders under way in
 * `window.__rendersUnderWay` (its page prototype's render is wrapped), for
 * a probe's `busy`. Needs the editor page loaded.
 */
export async function countRendersUnderWay(page) {
  await page.evaluate(async () => {
    const probe = await window.PDFLib.PDFDocument.create();
    probe.addPage([10, 10]);
    const data = await probe.save();
    const doc = await window.pdfjsLib.getDocument(window.createPdfJsDocumentOptions({ data })).promise;
    const prototype = Object.getPrototypeOf(await doc.getPage(1));
    const render = prototype.render;
    window.__rendersUnderWay = 0;
    prototype.render = function counted(params) {
      const task = render.call(this, params);
      window.__rendersUnderWay += 1;
      const ended = () => (window.__rendersUnderWay -= 1);
      task.promise.then(ended, ended);
      return task;
    };
    await doc.destroy();
  });
}
