// Entry of the CSV data's page side: `windowPublication` gives the window's
// writer what the tests call (the placeholders' refresh, the preview's
// state, the CSV input), for the test object; `installAutomationData` keeps
// a double click on a variable placeholder from reaching the editor (it is
// not editable).

import { handleStepCSVInput, handleStepCSVUpload } from "./csv-handlers.js";
import { placeVariableAtDrop } from "./columns.js";
import { resetAutomationCSVData, updateAllPlaceholders } from "./preview.js";
import { getPreviewActive, getPreviewRowIndex, setPreviewActive, setPreviewRowIndex } from "./csv-state.js";

/** The functions this module publishes under the test object, by name (the page calls them through imports). */
export const DATA_TEST_FUNCTIONS = Object.freeze({
  updateAllPlaceholders,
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
 * The data functions and the preview's state, for the test object.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    testValues: { ...DATA_TEST_FUNCTIONS },
    testLive: {
      previewActive: { get: getPreviewActive, set: setPreviewActive },
      previewRowIndex: { get: getPreviewRowIndex, set: setPreviewRowIndex },
    },
  };
}
