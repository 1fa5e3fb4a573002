// Entry of the CSV data's page side: `installAutomationData` publishes
// under the test object what the tests call (the placeholders' refresh,
// the preview's state, the CSV input), and keeps a double click on a variable
// placeholder from reaching the editor (it is not editable).

import { publishForTests, publishLiveForTests } from "../../wiring/test-object.js";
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

/** Publishes the data functions and the preview's state, and guards placeholders (once). */
export function installAutomationData({ win = window } = {}) {
  publishForTests(DATA_TEST_FUNCTIONS, win);
  publishLiveForTests("previewActive", getPreviewActive, setPreviewActive, win);
  publishLiveForTests("previewRowIndex", getPreviewRowIndex, setPreviewRowIndex, win);
  if (installed) return;
  installed = true;
  document.addEventListener("dblclick", swallowPlaceholderDoubleClick, true);
}
