// Entry of table extraction: the Extract Tables dialog, and the extractor
// published for automation as `window.extractPDFTables` with its
// `window.tableExtractDefaultOptions`.

import { defaultOptions, extractPDFTables } from "/pdf-table-extractor.js";
import { setupTableExtraction } from "./dialog.js";

export { defaultOptions as tableExtractDefaultOptions, extractPDFTables };

/** Wires the dialog and publishes the extractor. */
export function installTableExtraction() {
  setupTableExtraction(extractPDFTables);
  Object.assign(window, { extractPDFTables, tableExtractDefaultOptions: defaultOptions });
}
