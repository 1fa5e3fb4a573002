// The name of the first PDF among the last opened files (null before any),
// from which the outputs derive their file names. Modules import the getter
// and setter; the window shows the value as the live property
// `originalPDFFilename` (published by `publishDocumentName`) for the page's
// other scripts, and a write there lands in the same variable. Imports
// nothing.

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
 * Publishes the name on `target` as the live property `originalPDFFilename`.
 * A plain value already there, set before this ran, is carried over.
 */
export function publishDocumentName(target = globalThis) {
  const existing = Object.getOwnPropertyDescriptor(target, "originalPDFFilename");
  Object.defineProperty(target, "originalPDFFilename", {
    get: getOriginalPDFFilename,
    set: setOriginalPDFFilename,
    enumerable: true,
    configurable: true,
  });
  if (existing && "value" in existing) setOriginalPDFFilename(existing.value);
}
