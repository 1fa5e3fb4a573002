// Served paths of the staged rendering library and its worker, for every
// part of the engines and conversions that opens it in the page. A leaf.

/** The rendering library's module. */
export const PDFJS_MODULE_PATH = "/pdf.mjs";

/** The rendering library's worker module, with the version query of its staged copy. */
export const PDFJS_WORKER_PATH = "/pdf.worker.mjs?v=2";
