// The loaded-bytes state of the open document: the pdf-lib document, the
// rendering library's view of it, and private copies of the bytes that every
// later output starts from. The values the page's other scripts read are
// kept current on `window` by their setters, through the window's writer
// (the `publishWindowValue` hook).

import { clonePdfByteArray, looksLikePdfData } from "../elements/pdf-bytes.js";
import { hooks } from "../wiring/hooks.js";

/** Snapshots below this size are treated as suspect (an empty or broken save). */
export const MIN_DOCX_SOURCE_BYTES = 1000;

let pdfDoc = null;
let currentPdf = null;
let decryptedPdfData = null;
let docxExportSourcePdfData = null;
let originalDocxExportSourcePdfData = null;
let isPanning = false;
// Undefined until the first load starts.
let pagesLoading;

function publish(name, value) {
  hooks.publishWindowValue(name, value);
}

/** The pdf-lib document of the open file, or null. */
export function getPdfDoc() {
  return pdfDoc;
}

export function setPdfDoc(document) {
  pdfDoc = document ?? null;
}

/** The rendering library's document proxy of the open file, or null. */
export function getCurrentPdf() {
  return currentPdf;
}

/** Stores the proxy, also as `window.currentPdf`. */
export function setCurrentPdf(proxy) {
  currentPdf = proxy ?? null;
  publish("currentPdf", currentPdf);
}

/** The bytes last opened or rebuilt (a private copy), or null. */
export function getDecryptedPdfData() {
  return decryptedPdfData;
}

/**
 * Stores a private copy of `value` as the document bytes (also on window).
 * With `refreshDocxSource` (default) and bytes present, offers the copy to
 * the Word-export snapshot, forced when `forceDocxSource` is set.
 * A value that is not bytes clears the state.
 */
export function setDecryptedPdfDataValue(value, { refreshDocxSource = true, forceDocxSource = false } = {}) {
  decryptedPdfData = clonePdfByteArray(value);
  publish("decryptedPdfData", decryptedPdfData);
  if (refreshDocxSource && decryptedPdfData) {
    updateDocxExportSourcePdfData(decryptedPdfData, { force: forceDocxSource });
  }
}

/** The Word export's current source snapshot (a private copy), or null. */
export function getDocxExportSourcePdfData() {
  return docxExportSourcePdfData;
}

/**
 * Offers bytes to the Word-export snapshot. Refuses what is not PDF data,
 * and (unless forced) a candidate under 1000 bytes while the current
 * snapshot has 1000 bytes or more. Answers whether it stored a copy.
 */
export function updateDocxExportSourcePdfData(value, { force = false } = {}) {
  if (!looksLikePdfData(value)) return false;
  const current = docxExportSourcePdfData?.length ?? 0;
  if (!force && value.byteLength < MIN_DOCX_SOURCE_BYTES && current >= MIN_DOCX_SOURCE_BYTES) return false;
  docxExportSourcePdfData = clonePdfByteArray(value);
  publish("docxExportSourcePdfData", docxExportSourcePdfData);
  return true;
}

/** The first-ingest snapshot of the open document (a private copy), or null. */
export function getOriginalDocxExportSourcePdfData() {
  return originalDocxExportSourcePdfData;
}

/**
 * Stores the first-ingest snapshot: PDF data of at least 1000 bytes only.
 * Answers whether it stored a copy.
 */
export function setOriginalDocxExportSourcePdfData(value) {
  if (!looksLikePdfData(value) || value.byteLength < MIN_DOCX_SOURCE_BYTES) return false;
  originalDocxExportSourcePdfData = clonePdfByteArray(value);
  publish("originalDocxExportSourcePdfData", originalDocxExportSourcePdfData);
  return true;
}

/** Drops the document, its bytes and both snapshots. */
export function clearLoadedState() {
  setPdfDoc(null);
  setCurrentPdf(null);
  decryptedPdfData = null;
  docxExportSourcePdfData = null;
  originalDocxExportSourcePdfData = null;
  for (const name of ["decryptedPdfData", "docxExportSourcePdfData", "originalDocxExportSourcePdfData"]) {
    publish(name, null);
  }
}

/** Whether a pan gesture of the page area is under way. */
export function getIsPanning() {
  return isPanning;
}

export function setIsPanning(value) {
  isPanning = value === true;
}

/** True while a load builds the page boxes, false once it ended; undefined before the first load. */
export function getPagesLoading() {
  return pagesLoading;
}

export function setPagesLoading(value) {
  pagesLoading = value;
}

/**
 * The document proxy and the three byte copies, as values the setters keep current.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: {
      currentPdf,
      decryptedPdfData,
      docxExportSourcePdfData,
      originalDocxExportSourcePdfData,
    },
  };
}
