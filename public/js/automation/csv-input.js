// What the Variables step's text reads as: the parsed table and the status
// shown under the text area. The handlers that store the text and redraw
// the sidebar use this. A leaf module apart from the parser: no DOM.

import { detectDelimiter, parseCSV, CSVFormatError } from "./csv.js";

/**
 * The reading of a Variables step's text as {table, status, tone, detail}:
 * blank text has no table and no status; a table with headers reads
 * "✓ <n> rows" (tone "success"); text without headers reads "No valid
 * data" and text that cannot be parsed "Invalid format" (tone "error"),
 * with `detail` naming the line at fault when the parser knows it. The
 * detail never holds a value from the text.
 */
export function readCSVInput(text) {
  const value = String(text ?? "");
  if (value.trim() === "") return { table: null, status: "", tone: null, detail: "" };
  let table;
  try {
    table = parseCSV(value, detectDelimiter(value));
  } catch (error) {
    const detail = error instanceof CSVFormatError ? error.message : "The CSV text could not be read";
    return { table: null, status: "Invalid format", tone: "error", detail };
  }
  if (!table || table.headers.length === 0) return { table: null, status: "No valid data", tone: "error", detail: "" };
  return { table, status: `✓ ${table.rows.length} rows`, tone: "success", detail: "" };
}
