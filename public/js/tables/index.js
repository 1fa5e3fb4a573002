// Entry of table extraction: the Extract Tables dialog, and the extractor
// published for automation as `window.extractPDFTables` with its
// `window.tableExtractDefaultOptions`.

import { defaultOptions, extractPDFTables } from "/pdf-table-extractor.js";
import { setupTableExtraction } from "./dialog.js";

export { defaultOptions as tableExtractDefaultOptions, extractPDFTables };

/** Wires the dialog and publishes the extractor. */
export function installTableExtraction() {
  setupTableExtraction(extractPDFTables);
}

/**
 * The extractor and its default options, for automation's table step.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { extractPDFTables, tableExtractDefaultOptions: defaultOptions } };
}
