// Entry of the CSV data's page side: `installAutomationData` publishes on
// window the placeholders' refresh and the preview's state, under the test
// object what the tests call, and keeps a double click on a variable
// placeholder from reaching the editor (it is not editable).

import { publishForTests } from "../../wiring/test-object.js";
import { handleStepCSVInput, handleStepCSVUpload } from "./csv-handlers.js";
import { placeVariableAtDrop } from "./columns.js";
import { resetAutomationCSVData, updateAllPlaceholders } from "./preview.js";
import { getPreviewActive, getPreviewRowIndex, setPreviewActive, setPreviewRowIndex } from "./csv-state.js";
import { defineLiveProperty } from "../../elements/publish.js";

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

/** Publishes the data functions and the preview's state, and guards placeholders (once). */
export function installAutomationData({ win = window } = {}) {
  Object.assign(win, DATA_FUNCTIONS);
  publishForTests(DATA_TEST_FUNCTIONS, win);
  defineLiveProperty(win, "previewActive", getPreviewActive, setPreviewActive);
  defineLiveProperty(win, "previewRowIndex", getPreviewRowIndex, setPreviewRowIndex);
  if (installed) return;
  installed = true;
  document.addEventListener("dblclick", swallowPlaceholderDoubleClick, true);
}
