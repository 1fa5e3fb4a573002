// The table bar: font, size, border weight and border colour of the
// selected table, written into its record and shown in every cell. No
// undo snapshot is taken. Selecting a table fills the bar from its record.

import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { loadFontFace } from "../../fonts/index.js";
import { registerControlBar } from "../../interaction/control-bars.js";
import { currentZoom, findElementRecord } from "../../interaction/element-dom.js";
import { effectiveBorderWidth, effectiveFontSize } from "./geometry.js";
import { byId, byIdOrNull } from "../../dom.js";

const BAR_ID = "table-controls";
const FALLBACKS = "Helvetica, Arial, sans-serif";
const DEFAULTS = Object.freeze({ fontFamily: "helvetica", fontSize: 12, borderWidth: 1, borderColor: "#d1d5db" });

const cellsOf = (table) => table.querySelectorAll("td");

function selectedTable() {
  const node = getSelectedElement();
  if (!node?.classList?.contains("pdf-table")) return null;
  const { record } = findElementRecord(node);
  return record ? { table: node, record } : null;
}

function showBar(table) {
  const { record } = findElementRecord(table);
  const shown = { ...DEFAULTS, ...record };
  byId("table-font-family", HTMLSelectElement).value = shown.fontFamily;
  byId("table-font-size", HTMLInputElement).value = String(shown.fontSize);
  byId("table-border-width", HTMLInputElement).value = String(shown.borderWidth);
  byId("table-border-color", HTMLInputElement).value = shown.borderColor;
  byId(BAR_ID).classList.add("show");
}

function hideBar() {
  byIdOrNull(BAR_ID)?.classList.remove("show");
}

async function onFamily() {
  const target = selectedTable();
  if (!target) return;
  const family = byId("table-font-family", HTMLSelectElement).value;
  target.record.fontFamily = family;
  markDocumentChanged();
  let stack = FALLBACKS;
  try {
    stack = `"${await loadFontFace(family, "regular")}", ${FALLBACKS}`;
  } catch (error) {
    console.warn(`The table face ${family} could not be loaded`, error);
  }
  for (const cell of cellsOf(target.table)) cell.style.fontFamily = stack;
}

function onSize() {
  const target = selectedTable();
  if (!target) return;
  target.record.fontSize = effectiveFontSize(byId("table-font-size", HTMLInputElement).value);
  for (const cell of cellsOf(target.table)) cell.style.fontSize = `${target.record.fontSize * currentZoom()}px`;
  markDocumentChanged();
}

function onBorderWidth() {
  const target = selectedTable();
  if (!target) return;
  target.record.borderWidth = effectiveBorderWidth(byId("table-border-width", HTMLInputElement).value);
  for (const cell of cellsOf(target.table)) cell.style.borderWidth = `${target.record.borderWidth * currentZoom()}px`;
  markDocumentChanged();
}

function onBorderColour() {
  const target = selectedTable();
  if (!target) return;
  target.record.borderColor = byId("table-border-color", HTMLInputElement).value;
  for (const cell of cellsOf(target.table)) cell.style.borderColor = target.record.borderColor;
  markDocumentChanged();
}

/** Binds the bar's controls and registers it as the bar tables show. */
export function bindTableBar() {
  if (!byIdOrNull(BAR_ID)) return;
  byId("table-font-family", HTMLSelectElement).addEventListener("change", onFamily);
  byId("table-font-size", HTMLInputElement).addEventListener("input", onSize);
  byId("table-border-width", HTMLInputElement).addEventListener("input", onBorderWidth);
  byId("table-border-color", HTMLInputElement).addEventListener("input", onBorderColour);
  registerControlBar({
    matches: (node) => node.classList?.contains("pdf-table"),
    show: showBar,
    hide: hideBar,
    barId: BAR_ID,
    fallback: "table",
  });
}
