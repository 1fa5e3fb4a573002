// Building the thumbnail pane for a loaded document, and the promise that
// it was built: the thumbnails come after `loadPdf`, asynchronously, and
// whoever rearranges them after a reload waits for them.

import { getPdfDoc } from "../state/loaded-state.js";
import { resetOriginalPageNumbers } from "./blank-page.js";
import { createPreviewThumbnails as buildPane } from "./thumbnails.js";

// One promise per library document, resolved once its pane is built.
const built = new WeakMap();

function entryOf(pdf) {
  let entry = built.get(pdf);
  if (!entry) {
    let resolve;
    const promise = new Promise((settle) => {
      resolve = settle;
    });
    entry = { promise, resolve };
    built.set(pdf, entry);
  }
  return entry;
}

/** Rebuilds the pane for a loaded library document `pdf`; new pages are numbered after its pages. */
export function createPreviewThumbnails(pdf) {
  if (!pdf) return;
  resetOriginalPageNumbers(pdf.numPages, getPdfDoc());
  buildPane(pdf);
  entryOf(pdf).resolve(true);
}

/**
 * Resolves true once the pane of library document `pdf` is built, or false
 * after `timeoutMs` (default 10 s) without it, or at once for no document.
 */
export function whenThumbnailsBuilt(pdf, { timeoutMs = 10000 } = {}) {
  if (!pdf) return Promise.resolve(false);
  let timer = null;
  const timeout = new Promise((resolve) => {
    timer = setTimeout(() => resolve(false), timeoutMs);
  });
  return Promise.race([entryOf(pdf).promise, timeout]).finally(() => clearTimeout(timer));
}
