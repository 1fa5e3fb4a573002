// The node of a table: a real table whose cell sizes always follow the
// record (base px × the zoom), each cell a plain-text span with a column
// and a row handle, and the editing of one cell at a time (caret from the
// click, Tab to the next cell, Enter to end, a row growing on blur).

import { markDocumentChanged } from "../../elements/editor-state.js";
import { placeControlBarOf } from "../../interaction/control-bars.js";
import { makeElementDraggable, wasDraggingRecently } from "../../interaction/drag.js";
import { currentZoom, findElementRecord } from "../../interaction/element-dom.js";
import { selectElementWithShift } from "../../interaction/selection.js";
import { tableGeometry } from "../../view/element-geometry.js";
import { effectiveBorderWidth, nextCell, screenFontList, tableSize } from "./geometry.js";

const EDITING = "editing";
// Rendered sizes are compared with this slack (px): sub-pixel rounding is no growth.
const GROWTH_SLACK = 0.5;

const px = (value) => `${value}px`;

/** Sets every size of the table node from `record` at `zoom`: table, rows, cells, font size and border. */
export function applyTableRecord(node, record, zoom) {
  const geometry = tableGeometry(record, zoom);
  Object.assign(node.style, {
    left: px(geometry.left),
    top: px(geometry.top),
    width: px(geometry.width),
    height: px(geometry.height),
  });
  const border = effectiveBorderWidth(record.borderWidth) * zoom;
  [...node.rows].forEach((row, rowIndex) => {
    const height = geometry.rowHeights[rowIndex] ?? 0;
    row.style.height = px(height);
    row.style.maxHeight = px(height);
    [...row.cells].forEach((cell, colIndex) => {
      const size = geometry.cells[rowIndex]?.[colIndex];
      if (!size) return;
      for (const property of ["width", "minWidth", "maxWidth"]) cell.style[property] = px(size.width);
      for (const property of ["height", "minHeight", "maxHeight"]) cell.style[property] = px(size.height);
      cell.style.fontSize = px(geometry.fontSize);
      cell.style.borderWidth = px(border);
      if (record.borderColor) cell.style.borderColor = record.borderColor;
    });
  });
}

function placeCaretAt(span, clientX, clientY) {
  const range = document.caretRangeFromPoint?.(clientX, clientY);
  if (!range || !span.contains(range.startContainer)) return;
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

function selectAllOf(span) {
  const range = document.createRange();
  range.selectNodeContents(span);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

/** Starts editing `cell`: its span editable (plain text), the cell marked, focus and all text selected when `selectAll`. */
export function startCellEditing(cell, { selectAll = false, point = null } = {}) {
  const span = cell.querySelector(".cell-text");
  if (!span) return;
  span.contentEditable = "plaintext-only";
  cell.classList.add(EDITING);
  span.focus();
  if (selectAll) selectAllOf(span);
  else if (point) placeCaretAt(span, point.x, point.y);
}

// The cell's text goes into the record; a cell grown past its row's height
// gives the whole row its height.
function endCellEditing(table, cell) {
  const span = cell.querySelector(".cell-text");
  span.contentEditable = "false";
  cell.classList.remove(EDITING);
  const { record } = findElementRecord(table);
  if (!record) return;
  const row = Number(cell.dataset.row);
  const col = Number(cell.dataset.col);
  const entry = record.cells?.[row]?.[col];
  if (!entry) return;
  entry.text = span.innerText.replace(/\n$/, "");
  const zoom = currentZoom();
  const grown = cell.offsetHeight / zoom;
  if (grown > entry.height + GROWTH_SLACK / zoom) {
    for (const other of record.cells[row]) other.height = grown;
    applyTableRecord(table, record, zoom);
  }
  markDocumentChanged();
}

function keepCompanionsInPlace(table) {
  table.updateTableHandles?.();
  placeControlBarOf(table);
}

function cellAt(table, row, col) {
  return table.querySelector(`td[data-row="${row}"][data-col="${col}"]`);
}

function onCellKey(event, table, cell) {
  if (event.key === "Enter" && !event.shiftKey) {
    event.preventDefault();
    cell.querySelector(".cell-text").blur();
  } else if (event.key === "Tab") {
    event.preventDefault();
    cell.querySelector(".cell-text").blur();
    const rows = table.rows.length;
    const cols = table.rows[0]?.cells.length ?? 0;
    const next = nextCell(Number(cell.dataset.row), Number(cell.dataset.col), rows, cols);
    if (next) startCellEditing(cellAt(table, next.row, next.col), { selectAll: true });
  }
}

function isOnHandle(target) {
  return target instanceof Element && target.closest(".col-resize-handle, .row-resize-handle") !== null;
}

function wireCell(table, cell) {
  const span = cell.querySelector(".cell-text");
  // While a cell edits, presses in it move the caret: the drag never sees them.
  span.addEventListener("mousedown", (event) => {
    if (cell.classList.contains(EDITING)) event.stopPropagation();
  });
  cell.addEventListener("click", (event) => {
    if (isOnHandle(event.target) || wasDraggingRecently() || cell.classList.contains(EDITING)) return;
    startCellEditing(cell, { point: { x: event.clientX, y: event.clientY } });
  });
  cell.addEventListener("touchend", (event) => {
    if (isOnHandle(event.target) || cell.classList.contains(EDITING)) return;
    const touch = event.changedTouches?.[0];
    startCellEditing(cell, { point: touch ? { x: touch.clientX, y: touch.clientY } : null });
  });
  cell.addEventListener("dblclick", (event) => {
    if (isOnHandle(event.target)) return;
    startCellEditing(cell, { selectAll: true });
  });
  span.addEventListener("blur", () => endCellEditing(table, cell));
  span.addEventListener("keydown", (event) => onCellKey(event, table, cell));
  span.addEventListener("input", () => keepCompanionsInPlace(table));
}

function buildCell(entry, rowIndex, colIndex) {
  const cell = document.createElement("td");
  cell.dataset.row = String(rowIndex);
  cell.dataset.col = String(colIndex);
  const span = document.createElement("span");
  span.className = "cell-text";
  span.contentEditable = "false";
  // Outside text is set as text, never parsed as markup.
  span.textContent = String(entry?.text ?? "");
  const colHandle = document.createElement("div");
  colHandle.className = "col-resize-handle";
  const rowHandle = document.createElement("div");
  rowHandle.className = "row-resize-handle";
  cell.append(span, colHandle, rowHandle);
  return cell;
}

/**
 * Builds the node of table `record` (class `pdf-table`, `data-element-id`,
 * the record as `tableData`) at the current zoom, its cells editable on a
 * click and the table draggable. `onBorderHandles(table)` (optional) wires
 * the column and row handles. Not yet attached to a page box.
 * @param {any} record
 * @param {{onBorderHandles?: (table: HTMLTableElement) => void}} [options]
 */
export function buildTableNode(record, { onBorderHandles } = {}) {
  const table = document.createElement("table");
  table.className = "pdf-table";
  table.dataset.elementId = String(record.id);
  if (record.automationStepId) table.dataset.automationStepId = record.automationStepId;
  /** @type {any} */ (table).tableData = record;
  const body = document.createElement("tbody");
  for (const [rowIndex, cells] of (record.cells ?? []).entries()) {
    const row = document.createElement("tr");
    for (const [colIndex, entry] of cells.entries()) row.appendChild(buildCell(entry, rowIndex, colIndex));
    body.appendChild(row);
  }
  table.appendChild(body);
  table.style.fontFamily = screenFontList(record.fontFamily);
  applyTableRecord(table, record, currentZoom());
  for (const cell of table.querySelectorAll("td")) wireCell(table, cell);
  onBorderHandles?.(table);
  table.addEventListener("click", (event) => {
    if (event.target instanceof Element && event.target.closest("td.editing")) return;
    if (!wasDraggingRecently() && !table.classList.contains("selected")) selectElementWithShift(table, event.shiftKey);
  });
  makeElementDraggable(table);
  return table;
}

/** The table's size from its record in screen px at `zoom`. */
export function shownTableSize(record, zoom) {
  const { width, height } = tableSize(record);
  return { width: width * zoom, height: height * zoom };
}
