// The arithmetic of tables, apart from the page: where a new table goes,
// its size from its record, and the sizes a column, row or whole-table
// resize gives. All lengths are base px unless said otherwise. Imports
// nothing.

/** A new cell, base px. */
export const TABLE_CELL = Object.freeze({ width: 80, height: 28 });
/** The least column width and row height a border drag leaves (rows: 21, not 20). */
export const MIN_COLUMN_WIDTH = 20;
export const MIN_ROW_HEIGHT = 21;
/** The whole-table resize never scales below this share of its start size. */
export const MIN_TABLE_SCALE = 0.2;
/** A new table sits this far below the top of the visible part of its page (base px). */
export const INSERT_TOP_OFFSET = 50;
/** The size picker's grid: rows × columns. */
export const PICKER_SIZE = 8;

/**
 * Where a new `rows` × `cols` table goes on a page: centred horizontally
 * in the visible part, 50 × zoom below its top. `visible` and `page` are
 * screen rectangles {left, top, width}. Answers {x, y} in base px.
 */
export function insertPosition(rows, cols, visible, page, zoom) {
  const width = cols * TABLE_CELL.width;
  const left = visible.left - page.left + visible.width / 2 - (width * zoom) / 2;
  const top = visible.top - page.top + INSERT_TOP_OFFSET * zoom;
  return { x: left / zoom, y: top / zoom };
}

/** The column widths of a record (row 0's cells). */
export function columnWidths(record) {
  return (record.cells?.[0] ?? []).map((cell) => Number(cell?.width) || 0);
}

/** The row heights of a record (each row's first cell). */
export function rowHeights(record) {
  return (record.cells ?? []).map((row) => Number(row?.[0]?.height) || 0);
}

/** {width, height} of a record: the sum of its column widths and of its row heights. */
export function tableSize(record) {
  const sum = (values) => values.reduce((total, value) => total + value, 0);
  return { width: sum(columnWidths(record)), height: sum(rowHeights(record)) };
}

/**
 * A border drag between two neighbours of `startFirst` and `startSecond`
 * (column widths or row heights) moved by `diff`: the first takes
 * clamp(start + diff, minimum, sum − minimum), the second the rest, so
 * their sum stays. Answers [first, second]. With no second (the last
 * column or row) nothing changes.
 */
export function splitBorder(startFirst, startSecond, diff, minimum) {
  if (!(startSecond > 0)) return [startFirst, startSecond];
  const sum = startFirst + startSecond;
  const first = Math.min(Math.max(startFirst + diff, minimum), sum - minimum);
  return [first, sum - first];
}

const RIGHT = new Set(["top-right", "bottom-right", "middle-right"]);
const LEFT = new Set(["top-left", "bottom-left", "middle-left"]);
const BOTTOM = new Set(["bottom-left", "bottom-right", "middle-bottom"]);
const TOP = new Set(["top-left", "top-right", "middle-top"]);

/** The eight whole-table handles. */
export const TABLE_HANDLES = Object.freeze([
  "top-left",
  "top-right",
  "bottom-left",
  "bottom-right",
  "middle-left",
  "middle-right",
  "middle-top",
  "middle-bottom",
]);

/**
 * The whole-table resize from handle `handle` after a pointer travel of
 * (dx, dy) screen px, from a start {left, top, width, height} (screen px).
 * Right handles widen by dx, left ones by −dx and move the left edge by
 * dx; bottom and top likewise with dy. Answers {scaleX, scaleY, left,
 * top}; a scale is never below 0.2 and is 1 when the start size is 0.
 */
export function tableResize(start, handle, dx, dy) {
  let widening = 0;
  let heightening = 0;
  let { left, top } = start;
  if (RIGHT.has(handle)) widening = dx;
  if (LEFT.has(handle)) {
    widening = -dx;
    left += dx;
  }
  if (BOTTOM.has(handle)) heightening = dy;
  if (TOP.has(handle)) {
    heightening = -dy;
    top += dy;
  }
  const scale = (size, change) => (size > 0 ? Math.max(MIN_TABLE_SCALE, (size + change) / size) : 1);
  return { scaleX: scale(start.width, widening), scaleY: scale(start.height, heightening), left, top };
}

/** The picker's label for a cell: rows, " x ", columns. */
export function pickerLabel(rows, cols) {
  return `${rows} x ${cols}`;
}

/** The next cell Tab opens from (row, col) in a rows × cols table, or null after the very last. */
export function nextCell(row, col, rows, cols) {
  if (col + 1 < cols) return { row, col: col + 1 };
  if (row + 1 < rows) return { row: row + 1, col: 0 };
  return null;
}

/** The border width a record's value gives: 0, empty or not a number count as 1. */
export function effectiveBorderWidth(value) {
  const width = Number(value);
  return Number.isFinite(width) && width > 0 ? width : 1;
}

/** The font size a bar's value gives: 12 when not a positive number. */
export function effectiveFontSize(value) {
  const size = Number(value);
  return Number.isFinite(size) && size > 0 ? size : 12;
}

const SCREEN_FONTS = Object.freeze({
  helvetica: "Helvetica, Arial, sans-serif",
  arial: "Arial, Helvetica, sans-serif",
  timesnewroman: '"Times New Roman", Times, serif',
  courier: '"Courier New", Courier, monospace',
  georgia: "Georgia, serif",
  verdana: "Verdana, Geneva, sans-serif",
  calibri: "Calibri, sans-serif",
  cambria: "Cambria, serif",
  garamond: "Garamond, serif",
  trebuchet: '"Trebuchet MS", sans-serif',
});

/** The screen font list of a family key; any other key gets the helvetica list. */
export function screenFontList(family) {
  return SCREEN_FONTS[String(family ?? "").toLowerCase()] ?? SCREEN_FONTS.helvetica;
}
