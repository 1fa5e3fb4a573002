// Entry of the conversions: publishes the image extraction functions on
// `window` (automation and the page's scripts call them) and binds Extract
// Images and Export Word.

import { extractDecodedImages } from "/js/image-extraction-core.js";
import { extractImagesCommand } from "./extract-images.js";
import { createImageBlobFromRef, extractImagesFromPdfBytes } from "./image-files.js";
import { exportToWord } from "./word-export.js";
import { publishForTests } from "../wiring/test-object.js";

/** The conversions' functions on window. */
export const PUBLISHED_CONVERSION_FUNCTIONS = Object.freeze({
  extractDecodedPdfImages: extractDecodedImages,
  createImageBlobFromRef: (image, format) => createImageBlobFromRef(image, format),
});

/** The conversions' functions the tests and the bench call. */
const TEST_CONVERSION_FUNCTIONS = Object.freeze({
  extractImagesFromPdfBytes: (bytes, pagesSpec, format) => extractImagesFromPdfBytes(bytes, pagesSpec, format),
});

/** Publishes the functions and binds the toolbar item. */
export function installConversions() {
  Object.assign(window, PUBLISHED_CONVERSION_FUNCTIONS);
  publishForTests(TEST_CONVERSION_FUNCTIONS);
  document.getElementById("extract-images-mode").addEventListener("click", () => extractImagesCommand());
  document.getElementById("docx-export-btn").addEventListener("click", () => exportToWord());
}
