// The preview's reading of the extractor's CSV text: blocks between empty
// lines, a title line and CSV rows, and the leading header rows. Pure.

/** Most data rows a table's preview shows. */
export const PREVIEW_ROWS = 10;

/** "<n> <word>" with an "s" unless n is 1. */
export function counted(n, word) {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

/** The non-blank blocks of `csv`, split at every empty line. */
export function csvBlocks(csv) {
  return String(csv)
    .split("\n\n")
    .filter((block) => block.trim() !== "");
}

/**
 * Rows of CSV `text`: quoted parts with doubled quotes, commas between
 * cells, line feeds between rows; every cell trimmed.
 */
export function parseCsvRows(text) {
  const rows = [];
  let row = [];
  let cell = "";
  let quoted = false;
  for (let at = 0; at < text.length; at += 1) {
    const char = text[at];
    if (quoted) {
      if (char === '"' && text[at + 1] === '"') {
        cell += '"';
        at += 1;
      } else if (char === '"') {
        quoted = false;
      } else {
        cell += char;
      }
    } else if (char === '"') {
      quoted = true;
    } else if (char === ",") {
      row.push(cell.trim());
      cell = "";
    } else if (char === "\n") {
      row.push(cell.trim());
      rows.push(row);
      row = [];
      cell = "";
    } else {
      cell += char;
    }
  }
  if (cell.trim() !== "") row.push(cell.trim());
  if (row.length > 0) rows.push(row);
  return rows;
}

// A number, signed or not, with or without its leading zero.
const STARTS_WITH_NUMBER = /^[-+]?\.?[0-9]/;

function isHeaderRow(cells, index) {
  if (index === 0) return true;
  const blank = cells.filter((cell) => cell === "").length;
  if (blank > cells.length / 2) return true;
  const first = cells[0] ?? "";
  return first === "" || !STARTS_WITH_NUMBER.test(first);
}

/** The number of leading header rows of `rows` (at least one). */
export function headerRowCount(rows) {
  let count = 0;
  while (count < rows.length && isHeaderRow(rows[count], count)) count += 1;
  return Math.max(1, count);
}

/**
 * The tables a CSV block list previews: {title, headerRows, dataRows,
 * hiddenRows, width}; blocks of fewer than two lines or without rows are
 * skipped.
 */
export function previewTables(csv) {
  const tables = [];
  for (const block of csvBlocks(csv)) {
    const lines = block
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "");
    if (lines.length < 2) continue;
    const [title, ...rest] = lines;
    const rows = parseCsvRows(rest.join("\n"));
    if (rows.length === 0) continue;
    const headers = headerRowCount(rows);
    const data = rows.slice(headers);
    tables.push({
      title,
      headerRows: rows.slice(0, headers),
      dataRows: data.slice(0, PREVIEW_ROWS),
      hiddenRows: Math.max(0, data.length - PREVIEW_ROWS),
      width: rows[0].length,
    });
  }
  return tables;
}
