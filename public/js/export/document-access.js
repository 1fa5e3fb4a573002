// The export's access to the shared document state: the pdf-lib document
// (replaced by every export), the rendering library's document, and the
// libraries the page loads as classic scripts.

import { getCurrentPdf, getPdfDoc, setPdfDoc } from "../state/loaded-state.js";

export { getCurrentPdf, getPdfDoc, setPdfDoc };

// The libraries' classic scripts leave their namespaces on the window.
const loaded = /** @type {{PDFLib?: any, JSZip?: any, fontkit?: any}} */ (/** @type {unknown} */ (globalThis));

/**
 * The pdf-lib namespace the page loads (`window.PDFLib`). Throws when it is missing.
 * @param {unknown} [_window] ignored: callers not yet moved still pass the window.
 */
export function pdfLib(_window) {
  if (!loaded.PDFLib) throw new Error("The PDF library (pdf-lib) is not loaded");
  return loaded.PDFLib;
}

/** The ZIP library the page loads (`window.JSZip`). Throws when it is missing. */
export function jsZip() {
  if (typeof loaded.JSZip !== "function") throw new Error("The ZIP library (JSZip) is not loaded");
  return loaded.JSZip;
}

/** The font parser the page loads (`window.fontkit`), or undefined. */
export function fontkitLibrary() {
  return loaded.fontkit;
}
