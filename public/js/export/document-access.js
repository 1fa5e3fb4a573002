// The export's access to the shared document state: the pdf-lib document
// (replaced by every export), the rendering library's document, and the
// libraries the page loads as classic scripts.

import { getCurrentPdf, getPdfDoc, setPdfDoc } from "../state/loaded-state.js";

export { getCurrentPdf, getPdfDoc, setPdfDoc };

/** The pdf-lib namespace the page loads (`window.PDFLib`). Throws when it is missing. */
export function pdfLib() {
  const { PDFLib } = globalThis;
  if (!PDFLib) throw new Error("The PDF library (pdf-lib) is not loaded");
  return PDFLib;
}
