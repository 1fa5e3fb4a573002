// The loaded CSV table and the preview's state: the table is the page-wide
// `automationCSVData` of the automation state; the preview's state
// (`previewActive`, `previewRowIndex`) is kept here, and the window shows
// it live for the page's other scripts.

import { getAutomationCSVData, setAutomationCSVData } from "../../state/automation-state.js";

let previewActive = false;
let previewRowIndex = 0;

/** Whether placeholders show a row's values. */
export function getPreviewActive() {
  return previewActive;
}

/** Turns the preview on (true) or off (anything else). */
export function setPreviewActive(/** @type {unknown} */ value) {
  previewActive = value === true;
}

/** The row placeholders show (1 to the row count), 0 for their references. */
export function getPreviewRowIndex() {
  return previewRowIndex;
}

/** Sets the previewed row; anything but a whole number above 0 means none (0). */
export function setPreviewRowIndex(/** @type {unknown} */ value) {
  const index = Number(value);
  previewRowIndex = Number.isInteger(index) && index > 0 ? index : 0;
}

/** The loaded table {headers, rows}, or null. */
export function csvTable() {
  const table = getAutomationCSVData();
  return table && Array.isArray(table.headers) && Array.isArray(table.rows) ? table : null;
}

/** Stores `table` (or null) as the loaded table. */
export function setCSVTable(table) {
  setAutomationCSVData(table ?? null);
}

/** The number of loaded rows (0 without a table). */
export function rowCount() {
  return csvTable()?.rows.length ?? 0;
}

/** {active, index}: whether placeholders show a row, and which (0 = their references). */
export function previewState() {
  return { active: previewActive, index: previewRowIndex };
}

/** Sets the preview's state. */
export function setPreviewState({ active, index }) {
  setPreviewActive(active);
  setPreviewRowIndex(index);
}

/** The row the preview shows, or null (preview off, row 0, or no such row). */
export function previewedRow() {
  const { active, index } = previewState();
  if (!active || index < 1) return null;
  return csvTable()?.rows[index - 1] ?? null;
}
