// Entry of the CSV data's page side: `installAutomationData` publishes on
// window what the sidebar calls (the Variables step's input and upload,
// the drag of its column buttons, the preview controls) and keeps a double click on a
// variable placeholder from reaching the editor (it is not editable).

import { getCSVStatus, handleStepCSVInput, handleStepCSVUpload, showCSVStatus } from "./csv-handlers.js";
import {
  createVariableStep,
  handleVariableMouseDown,
  insertReplaceVariable,
  insertVariableIntoCell,
  placeVariableAtDrop,
} from "./columns.js";
import {
  previewNextRow,
  previewPrevRow,
  resetAutomationCSVData,
  togglePreviewMode,
  updateAllPlaceholders,
  updatePreviewNavigator,
} from "./preview.js";

/** The functions this module publishes on window, by name. */
export const DATA_FUNCTIONS = Object.freeze({
  handleStepCSVInput,
  handleStepCSVUpload,
  getCSVStatus,
  showCSVStatus,
  updateAllPlaceholders,
  updatePreviewNavigator,
  togglePreviewMode,
  previewPrevRow,
  previewNextRow,
  createVariableStep,
  handleVariableMouseDown,
  placeVariableAtDrop,
  insertVariableIntoCell,
  insertReplaceVariable,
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
  win.previewActive ??= false;
  win.previewRowIndex ??= 0;
  if (installed) return;
  installed = true;
  document.addEventListener("dblclick", swallowPlaceholderDoubleClick, true);
}
