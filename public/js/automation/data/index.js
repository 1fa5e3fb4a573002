// Entry of the CSV data's page side: `windowPublication` gives the window's
// writer the placeholders' refresh and the preview's state, and under the
// test object what the tests call; `installAutomationData` keeps a double click on a variable
// placeholder from reaching the editor (it is not editable).

import { handleStepCSVInput, handleStepCSVUpload } from "./csv-handlers.js";
import { placeVariableAtDrop } from "./columns.js";
import { resetAutomationCSVData, updateAllPlaceholders } from "./preview.js";

/** The functions this module publishes on window, by name. */
export const DATA_FUNCTIONS = Object.freeze({ updateAllPlaceholders });

/** The functions this module publishes under the test object, by name (the page calls them through imports). */
export const DATA_TEST_FUNCTIONS = Object.freeze({
  handleStepCSVInput,
  handleStepCSVUpload,
  placeVariableAtDrop,
  resetAutomationCSVData,
});

function swallowPlaceholderDoubleClick(event) {
  if (!(event.target instanceof Element) || !event.target.closest(".variable-placeholder")) return;
  event.preventDefault();
  event.stopImmediatePropagation();
}

let installed = false;

/** Guards placeholders (once). */
export function installAutomationData() {
  if (installed) return;
  installed = true;
  document.addEventListener("dblclick", swallowPlaceholderDoubleClick, true);
}

/**
 * The placeholders' refresh and the preview's state (off, the first row) on the window; the CSV input for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { ...DATA_FUNCTIONS, previewActive: false, previewRowIndex: 0 },
    testValues: { ...DATA_TEST_FUNCTIONS },
  };
}
