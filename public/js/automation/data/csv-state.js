// The loaded CSV table and the preview's state, kept where the page's
// other scripts read them: `automationCSVData` (a page global), and
// `previewActive` and `previewRowIndex` on window.

import { getAutomationCSVData, setAutomationCSVData } from "../../state/automation-state.js";

/** The loaded table {headers, rows}, or null. */
export function csvTable(win = globalThis) {
  const table = getAutomationCSVData();
  return table && Array.isArray(table.headers) && Array.isArray(table.rows) ? table : null;
}

/** Stores `table` (or null) as the loaded table. */
export function setCSVTable(table, win = globalThis) {
  setAutomationCSVData(table ?? null);
}

/** The number of loaded rows (0 without a table). */
export function rowCount(win = globalThis) {
  return csvTable(win)?.rows.length ?? 0;
}

/** {active, index}: whether placeholders show a row, and which (0 = their references). */
export function previewState(win = globalThis) {
  const index = Number(win.previewRowIndex);
  return { active: win.previewActive === true, index: Number.isInteger(index) && index > 0 ? index : 0 };
}

/** Sets the preview's state. */
export function setPreviewState({ active, index }, win = globalThis) {
  win.previewActive = active === true;
  win.previewRowIndex = Number.isInteger(index) && index > 0 ? index : 0;
}

/** The row the preview shows, or null (preview off, row 0, or no such row). */
export function previewedRow(win = globalThis) {
  const { active, index } = previewState(win);
  if (!active || index < 1) return null;
  return csvTable(win)?.rows[index - 1] ?? null;
}
