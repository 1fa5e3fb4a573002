// Resizing a table: the eight whole-table handles (every cell scaled, never
// below a fifth of the start size) and the border handles of each cell
// (a column or row against its neighbour, the pair's sum and the table's
// size kept, the least sizes 20 and 21 base px).

import { markDocumentChanged } from "../../elements/editor-state.js";
import { placeControlBarOf } from "../../interaction/control-bars.js";
import { currentZoom, findElementRecord, styleBox, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { createHandleSet, touchAsMouse, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { runResizeGesture } from "../../interaction/resize-gesture.js";
import {
  MIN_COLUMN_WIDTH,
  MIN_ROW_HEIGHT,
  TABLE_HANDLES,
  columnWidths,
  rowHeights,
  splitBorder,
  tableResize,
} from "./geometry.js";
import { applyTableRecord } from "./node.js";

// Rendered sizes are compared with this slack (px): sub-pixel rounding is no growth.
const GROWTH_SLACK = 0.5;
const DEFAULT_HANDLE_SIZE = 10;

/** Places the eight handles of `table`, each centred on its corner or edge midpoint of the rendered box, and its delete button. */
export function updateTableHandles(table) {
  const box = styleBox(table);
  const width = table.offsetWidth || box.width;
  const height = table.offsetHeight || box.height;
  const points = {
    "top-left": [0, 0],
    "top-right": [width, 0],
    "bottom-left": [0, height],
    "bottom-right": [width, height],
    "middle-left": [0, height / 2],
    "middle-right": [width, height / 2],
    "middle-top": [width / 2, 0],
    "middle-bottom": [width / 2, height],
  };
  for (const handle of table.resizeHandles ?? []) {
    const point = points[handle.dataset.handle];
    if (!point) continue;
    const handleWidth = handle.offsetWidth || DEFAULT_HANDLE_SIZE;
    const handleHeight = handle.offsetHeight || DEFAULT_HANDLE_SIZE;
    handle.style.left = `${box.left + point[0] - handleWidth / 2}px`;
    handle.style.top = `${box.top + point[1] - handleHeight / 2}px`;
  }
  if (table.deleteBtn) updateDeleteButtonPosition(table);
}

const WHOLE_TABLE_KIND = {
  start(table) {
    const { record } = findElementRecord(table);
    const box = styleBox(table);
    return {
      record,
      left: box.left,
      top: box.top,
      width: table.offsetWidth,
      height: table.offsetHeight,
      columns: record ? columnWidths(record) : [],
      rows: record ? rowHeights(record) : [],
    };
  },
  move(table, start, dx, dy, handle) {
    const { record } = start;
    if (!record) return;
    const zoom = currentZoom();
    const { scaleX, scaleY, left, top } = tableResize(start, handle, dx, dy);
    record.cells.forEach((cells, row) =>
      cells.forEach((cell, col) => {
        cell.width = start.columns[col] * scaleX;
        cell.height = start.rows[row] * scaleY;
      }),
    );
    record.x = left / zoom;
    record.y = top / zoom;
    applyTableRecord(table, record, zoom);
    updateTableHandles(table);
    placeControlBarOf(table);
  },
  stop(table) {
    updateTableHandles(table);
  },
};

/**
 * Creates the eight whole-table handles of `table` (class
 * `resize-handle table-resize-handle` and the position), hidden until it
 * is selected, and places them. `pageNum` is accepted for the callers'
 * sake. Answers the handles.
 */
export function createTableResizeHandles(table) {
  const handles = createHandleSet(table, TABLE_HANDLES, {
    extraClass: "table-resize-handle",
    onPress: (event, node, name) => runResizeGesture(node, name, event, WHOLE_TABLE_KIND),
  });
  table.updateTableHandles = () => updateTableHandles(table);
  updateTableHandles(table);
  return handles;
}

// Follows one press of a border handle to its release (mouse or touch).
function follow(event, onMove, onEnd) {
  const startX = event.clientX;
  const startY = event.clientY;
  const move = (moveEvent) => {
    const point = moveEvent.touches ? touchAsMouse(moveEvent) : moveEvent;
    if (moveEvent.touches) moveEvent.preventDefault();
    onMove(point.clientX - startX, point.clientY - startY);
  };
  const up = () => {
    document.removeEventListener("mousemove", move);
    document.removeEventListener("mouseup", up);
    document.removeEventListener("touchmove", move);
    document.removeEventListener("touchend", up);
    document.removeEventListener("touchcancel", up);
    onEnd();
  };
  document.addEventListener("mousemove", move);
  document.addEventListener("mouseup", up);
  document.addEventListener("touchmove", move, { passive: false });
  document.addEventListener("touchend", up);
  document.addEventListener("touchcancel", up);
}

// The record's row heights are first taken from the rows as rendered.
function syncRowHeights(table, record, zoom) {
  [...table.rows].forEach((row, index) => {
    const height = row.offsetHeight / zoom;
    for (const cell of record.cells[index] ?? []) cell.height = height;
  });
}

function pressColumn(event, table, col) {
  const { record } = findElementRecord(table);
  if (!record) return;
  takeUndoSnapshot();
  const zoom = currentZoom();
  syncRowHeights(table, record, zoom);
  const widths = columnWidths(record);
  const start = {
    first: widths[col],
    second: widths[col + 1] ?? 0,
    width: table.offsetWidth,
    height: table.offsetHeight,
  };
  follow(
    event,
    (dx) => {
      if (col + 1 >= widths.length) return;
      const [first, second] = splitBorder(start.first, start.second, dx / zoom, MIN_COLUMN_WIDTH);
      const previous = [record.cells[0][col].width, record.cells[0][col + 1].width];
      const setWidths = (a, b) =>
        record.cells.forEach((cells) => {
          cells[col].width = a;
          cells[col + 1].width = b;
        });
      setWidths(first, second);
      applyTableRecord(table, record, zoom);
      table.style.width = `${start.width}px`;
      table.style.height = `${start.height}px`;
      // Wrapped text would make the table taller: the columns keep their widths.
      if (table.offsetHeight > start.height + GROWTH_SLACK) {
        setWidths(...previous);
        applyTableRecord(table, record, zoom);
      }
      updateTableHandles(table);
    },
    () => markDocumentChanged(),
  );
}

function pressRow(event, table, row) {
  const { record } = findElementRecord(table);
  if (!record) return;
  takeUndoSnapshot();
  const zoom = currentZoom();
  syncRowHeights(table, record, zoom);
  const heights = rowHeights(record);
  const start = { first: heights[row], second: heights[row + 1] ?? 0, height: table.offsetHeight };
  let accepted = [start.first, start.second];
  follow(
    event,
    (dx, dy) => {
      if (row + 1 >= heights.length) return;
      const [first, second] = splitBorder(start.first, start.second, dy / zoom, MIN_ROW_HEIGHT);
      const setHeights = (a, b) => {
        for (const cell of record.cells[row]) cell.height = a;
        for (const cell of record.cells[row + 1]) cell.height = b;
      };
      setHeights(first, second);
      applyTableRecord(table, record, zoom);
      table.style.height = `${start.height}px`;
      if (table.offsetHeight > start.height + GROWTH_SLACK) {
        setHeights(...accepted);
        applyTableRecord(table, record, zoom);
      } else {
        accepted = [first, second];
      }
      updateTableHandles(table);
    },
    () => markDocumentChanged(),
  );
}

function highlight(table, className, activeClass, cells, on) {
  table.classList.toggle(activeClass, on);
  for (const cell of cells) cell.classList.toggle(className, on);
}

function columnCells(table, col) {
  return [...table.querySelectorAll(`td[data-col="${col}"]`)];
}

function bindHandle(handle, table, press, hover) {
  const start = (event) => {
    if (event.button !== undefined && event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    press(event);
  };
  handle.addEventListener("mousedown", start);
  handle.addEventListener("touchstart", (event) => start(touchAsMouse(event)), { passive: false });
  handle.addEventListener("mouseenter", () => hover(true));
  handle.addEventListener("mouseleave", () => hover(false));
}

/** Wires the column and row handles of every cell of `table`. */
export function wireBorderHandles(table) {
  for (const cell of table.querySelectorAll("td")) {
    const col = Number(cell.dataset.col);
    const row = Number(cell.dataset.row);
    bindHandle(
      cell.querySelector(".col-resize-handle"),
      table,
      (event) => pressColumn(event, table, col),
      (on) => highlight(table, "col-hover-highlight", "col-hover-active", columnCells(table, col), on),
    );
    bindHandle(
      cell.querySelector(".row-resize-handle"),
      table,
      (event) => pressRow(event, table, row),
      (on) => highlight(table, "row-hover-highlight", "row-hover-active", [cell.parentElement], on),
    );
  }
}
