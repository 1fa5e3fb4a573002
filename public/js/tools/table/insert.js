// Putting tables on pages: the picker's insert on the most visible page,
// the node with its delete button and handles, and the node builder that
// rebuilds a table from its record (after a load, undo or redo, a paste).

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createTableRecord } from "../../elements/records.js";
import { currentZoom, pageBoxOf, pageKeyOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { createDeleteButton, setupHoverEvents, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { selectElement } from "../../interaction/selection.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";
import { hooks } from "../../wiring/hooks.js";
import { insertPosition } from "./geometry.js";
import { buildTableNode } from "./node.js";
import { createTableResizeHandles, wireBorderHandles } from "./resize.js";

/** The node of table `record` (`pageNum` accepted for the callers' sake), not yet attached. */
export function createTableElement(record) {
  return buildTableNode(record, { onBorderHandles: wireBorderHandles });
}

/** Gives `table` (attached to its page box) its delete button, bound to `tables` under `pageNum`. Answers the button. */
export function setupTableDeleteButton(table, pageNum) {
  table.deleteBtn?.remove();
  const button = createDeleteButton();
  (pageBoxOf(table) ?? table.parentElement)?.appendChild(button);
  table.deleteBtn = button;
  hooks.attachDeleteButtonListener(table, elementMaps.tables, pageNum);
  setupHoverEvents(table, button);
  updateDeleteButtonPosition(table);
  return button;
}

function attach(table, pageBox, pageNum) {
  pageBox.appendChild(table);
  setupTableDeleteButton(table, pageNum);
  createTableResizeHandles(table);
}

/** The node builder of "tables": builds, attaches and wires the table of `record`. Answers the node. */
export function buildTableFromRecord(record, { pageBox, originalPage }) {
  const table = createTableElement(record);
  attach(table, pageBox, originalPage);
  return table;
}

/**
 * Inserts an empty `rows` × `cols` table on the most visible page, centred
 * in its visible part 50 px (× zoom) below its top, after an undo
 * snapshot; selects it. Nothing happens without a visible page. Answers
 * the node or null.
 */
export function insertTable(rows, cols) {
  const visible = getMostVisibleEditorPage();
  if (!visible) return null;
  const { page, visibleRect } = visible;
  const pageNum = pageKeyOf(page);
  if (pageNum === null) return null;
  const zoom = currentZoom();
  const { x, y } = insertPosition(rows, cols, visibleRect, page.getBoundingClientRect(), zoom);
  const record = createTableRecord({ x, y, rows, cols });
  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.tables.get(pageNum))) elementMaps.tables.set(pageNum, []);
  elementMaps.tables.get(pageNum).push(record);
  const table = createTableElement(record);
  attach(table, page, pageNum);
  selectElement(table);
  markDocumentChanged();
  return table;
}
