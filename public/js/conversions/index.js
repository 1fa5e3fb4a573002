// Entry of the conversions: publishes the image extraction functions on
// `window` (automation and the page's scripts call them) and binds Extract
// Images and Export Word.

import { extractDecodedImages } from "/js/image-extraction-core.js";
import { extractImagesCommand } from "./extract-images.js";
import { createImageBlobFromRef, extractImagesFromPdfBytes } from "./image-files.js";
import { exportToWord } from "./word-export.js";

/** The conversions' functions on window. */
const PUBLISHED_CONVERSION_FUNCTIONS = Object.freeze({
  extractDecodedPdfImages: extractDecodedImages,
  createImageBlobFromRef: (image, format) => createImageBlobFromRef(image, format),
});

/** The conversions' functions the tests and the bench call. */
const TEST_CONVERSION_FUNCTIONS = Object.freeze({
  extractImagesFromPdfBytes: (bytes, pagesSpec, format) => extractImagesFromPdfBytes(bytes, pagesSpec, format),
});

/**
 * The conversions' functions, for the window's writer.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { ...PUBLISHED_CONVERSION_FUNCTIONS }, testValues: { ...TEST_CONVERSION_FUNCTIONS } };
}

/** Binds the toolbar items. */
export function installConversions() {
  document.getElementById("extract-images-mode").addEventListener("click", () => extractImagesCommand());
  document.getElementById("docx-export-btn").addEventListener("click", () => exportToWord());
}
