// The 8 × 8 size picker of the Table button: pointing at a cell lights
// every cell up to its row and column and shows the size; a click, or a
// touch that ends on a cell, inserts a table of that size.

import { hidePicker } from "../modes/pickers.js";
import { PICKER_SIZE, pickerLabel } from "./geometry.js";

const HOVERED = "hovered";
const REST_LABEL = pickerLabel(1, 1);

function cellSize(cell) {
  return { rows: Number(cell.dataset.row), cols: Number(cell.dataset.col) };
}

function light(grid, label, size) {
  for (const cell of grid.children) {
    const own = cellSize(cell);
    cell.classList.toggle(HOVERED, size !== null && own.rows <= size.rows && own.cols <= size.cols);
  }
  label.textContent = size ? pickerLabel(size.rows, size.cols) : REST_LABEL;
}

/**
 * Fills the picker `picker` (its label `.table-size-label` and grid
 * `.table-size-grid`) with 64 cells and binds them; `onPick(rows, cols)`
 * inserts the table after the picker is hidden.
 */
export function bindTablePicker(picker, onPick) {
  const grid = picker?.querySelector(".table-size-grid");
  const label = picker?.querySelector(".table-size-label");
  if (!grid || !label) return;
  grid.replaceChildren();
  for (let row = 1; row <= PICKER_SIZE; row += 1) {
    for (let col = 1; col <= PICKER_SIZE; col += 1) {
      const cell = document.createElement("div");
      cell.className = "table-size-cell";
      cell.dataset.row = String(row);
      cell.dataset.col = String(col);
      grid.appendChild(cell);
    }
  }
  label.textContent = REST_LABEL;
  const pick = (size) => {
    hidePicker(picker);
    light(grid, label, null);
    onPick(size.rows, size.cols);
  };
  grid.addEventListener("mouseover", (event) => {
    const cell = event.target.closest?.(".table-size-cell");
    if (cell) light(grid, label, cellSize(cell));
  });
  grid.addEventListener("mouseleave", () => light(grid, label, null));
  grid.addEventListener("click", (event) => {
    const cell = event.target.closest?.(".table-size-cell");
    if (cell) pick(cellSize(cell));
  });
  let touched = null;
  const underFinger = (event) => {
    const touch = event.touches?.[0] ?? event.changedTouches?.[0];
    const target = touch ? document.elementFromPoint(touch.clientX, touch.clientY) : null;
    const cell = target?.closest?.(".table-size-cell");
    if (cell && grid.contains(cell)) {
      touched = cellSize(cell);
      light(grid, label, touched);
    }
  };
  grid.addEventListener(
    "touchstart",
    (event) => {
      event.preventDefault();
      underFinger(event);
    },
    { passive: false },
  );
  grid.addEventListener(
    "touchmove",
    (event) => {
      event.preventDefault();
      underFinger(event);
    },
    { passive: false },
  );
  grid.addEventListener("touchend", (event) => {
    event.preventDefault();
    if (touched) pick(touched);
    touched = null;
  });
}
