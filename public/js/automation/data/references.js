// What a variable placeholder shows: its column's reference, or the
// previewed row's own non-empty value. A leaf module: no DOM, no window.

/** The reference of column `column` ("{{<column>}}"). */
export function referenceOf(column) {
  return `{{${column}}}`;
}

/**
 * What a placeholder of `column` shows for `row` (null: no row previewed):
 * {text, preview}: the row's own non-empty value (names such as
 * "constructor" are never read from a prototype), else the reference.
 */
export function placeholderText(column, row) {
  const value = row && Object.hasOwn(row, column) ? String(row[column] ?? "") : "";
  return value !== "" ? { text: value, preview: true } : { text: referenceOf(column), preview: false };
}
