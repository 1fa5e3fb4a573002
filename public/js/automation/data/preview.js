// The preview of CSV rows in the editor: the variable placeholders show a
// row's values (or their references), and the preview controls of the
// sidebar (toggle, arrows, row indicator) show where the preview stands.
// The controls are found by id; the sidebar draws them.

import { getSelectedElement } from "../../elements/editor-state.js";
import { findElementRecord } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { adjustTextareaSize } from "../../tools/text-box/fit.js";
import { previewState, previewedRow, rowCount, setPreviewState } from "./csv-state.js";
import { placeholderText } from "./references.js";
import { setAutomationCSVData } from "../../state/automation-state.js";
import { byIdOrNull, queryAll } from "../../dom.js";

const PLACEHOLDER_SELECTOR = ".variable-placeholder";
const PREVIEW_CLASS = "preview-mode";
const TOGGLE_TEXT = Object.freeze({ on: "Hide variable data", off: "Preview variable data" });

const byId = (id) => document.getElementById(id);

/** Every placeholder shows its current text: the previewed row's value of its column, else its reference. */
export function updateAllPlaceholders() {
  const row = previewedRow();
  for (const node of queryAll(PLACEHOLDER_SELECTOR, HTMLTextAreaElement)) {
    const shown = placeholderText(node.dataset.columnName ?? "", row);
    node.classList.toggle(PREVIEW_CLASS, shown.preview);
    if (node.value === shown.text) continue;
    node.value = shown.text;
    const { record } = findElementRecord(node);
    if (record) record.text = shown.text;
    adjustTextareaSize(node, record);
  }
}

/** The preview's state made consistent with the rows: off at 0 without rows, 1 to n while on. */
export function settlePreviewState() {
  const count = rowCount();
  const { active, index } = previewState();
  if (count === 0) setPreviewState({ active: false, index: 0 });
  else if (active) setPreviewState({ active, index: Math.min(count, Math.max(1, index)) });
  else setPreviewState({ active, index: Math.min(count, index) });
  return { count, ...previewState() };
}

/** The preview controls show the preview's state (see the module's header). */
export function updatePreviewNavigator() {
  const { count, active, index } = settlePreviewState();
  const section = byId("preview-section");
  if (section) section.hidden = count === 0;
  const toggle = byIdOrNull("preview-toggle", HTMLButtonElement);
  if (toggle) {
    toggle.textContent = active ? TOGGLE_TEXT.on : TOGGLE_TEXT.off;
    toggle.disabled = count === 0;
    toggle.classList.toggle("active", active);
  }
  byId("preview-nav")?.classList.toggle("hidden", !active);
  const prev = byIdOrNull("preview-prev", HTMLButtonElement);
  if (prev) prev.disabled = !active || index <= 1;
  const next = byIdOrNull("preview-next", HTMLButtonElement);
  if (next) next.disabled = !active || index >= count;
  const indicator = byId("row-indicator");
  if (indicator) indicator.textContent = active ? `Row ${index} of ${count}` : "";
}

function refreshPreview() {
  updatePreviewNavigator();
  updateAllPlaceholders();
}

/** The toggle: clears a selected placeholder, then switches the preview on (at row 1 or where it was) or off. */
export function togglePreviewMode() {
  if (getSelectedElement()?.classList?.contains("variable-placeholder")) selectElement(null);
  if (rowCount() === 0) return refreshPreview();
  const { active, index } = previewState();
  setPreviewState({ active: !active, index: index >= 1 ? index : 1 });
  return refreshPreview();
}

function moveRow(delta) {
  const { active, index } = previewState();
  const count = rowCount();
  if (!active || count === 0) return;
  setPreviewState({ active, index: Math.min(count, Math.max(1, index + delta)) });
  refreshPreview();
}

/** The previous row, while the preview is on. */
export function previewPrevRow() {
  moveRow(-1);
}

/** The next row, while the preview is on. */
export function previewNextRow() {
  moveRow(1);
}

/** Turns the preview off, hidden, at row 0, and shows every placeholder's reference. */
export function resetPreview() {
  setPreviewState({ active: false, index: 0 });
  refreshPreview();
}

/** Drops the loaded table (no Variables text is left to read): preview off and hidden, placeholders refreshed. */
export function resetAutomationCSVData() {
  setAutomationCSVData(null);
  resetPreview();
}
