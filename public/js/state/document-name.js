// The name of the first PDF among the last opened files (null before any),
// from which the outputs derive their file names. Modules import the getter
// and setter; the window shows the value as the live property
// `originalPDFFilename` for the page's other scripts (published by the
// window's writer from `windowPublication`), and a write there lands in the
// same variable. Imports nothing.

let originalPDFFilename = null;

/** The name of the open document's file, or null. */
export function getOriginalPDFFilename() {
  return originalPDFFilename;
}

/** Stores the name of the open document's file (null clears it). */
export function setOriginalPDFFilename(name) {
  originalPDFFilename = name ?? null;
}

/**
 * The name as the live property `originalPDFFilename`.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { live: { originalPDFFilename: { get: getOriginalPDFFilename, set: setOriginalPDFFilename } } };
}
