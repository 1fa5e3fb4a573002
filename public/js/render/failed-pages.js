// The pages of the open document that the library could not read in time
// (or at all) while it was loaded. Such a page shows as a box in the
// "error" state, and nothing asks the library for it again: a page that
// stalled the worker once would stall it again. A leaf module.

const failed = new Set();

/** Forgets every failed page (a new document is being loaded). */
export function resetFailedPages() {
  failed.clear();
}

/** Records original page `pageNumber` of the open document as failed. */
export function markPageFailed(pageNumber) {
  failed.add(pageNumber);
}

/** Whether original page `pageNumber` of the open document failed. */
export function isPageFailed(pageNumber) {
  return failed.has(pageNumber);
}

/** The failed original page numbers, ascending. */
export function failedPageNumbers() {
  return [...failed].sort((a, b) => a - b);
}

/** The error a request for a failed page meets. */
export function failedPageError(pageNumber) {
  return new Error(`Page ${pageNumber} could not be read`);
}
