// Tables to CSV text: tables of several pages combined by header text or
// column count, and each table written as a titled block of quoted cells.

import type { CombinedTable, DetectedTable, TableExtractOptions, TableRowRef } from "./table-options";
import { optionAligned, type AlignmentTolerances, type RowMap, type TextPiece } from "./table-rows";

export type PageRowMaps = Record<number, RowMap>;

const byX = (pieces: readonly TextPiece[]) => [...pieces].sort((a, b) => a.x - b.x);

function headerPieces(entry: { pageNum: number; table: DetectedTable }, maps: PageRowMaps): TextPiece[] {
  return byX(maps[entry.pageNum]?.get(entry.table.rows[0]) ?? []);
}

const refsOf = (entry: { pageNum: number; table: DetectedTable }, from = 0): TableRowRef[] =>
  entry.table.rows.slice(from).map((key) => ({ pageNum: entry.pageNum, key }));

/**
 * The tables to write: by header text (trimmed header texts joined by "|"),
 * by column count, or each by itself. A later table joining an earlier one
 * adds its rows without its header; rows keep their own page.
 */
export function combineTables(
  tables: Array<{ pageNum: number; table: DetectedTable }>,
  maps: PageRowMaps,
  options: Pick<TableExtractOptions, "combineByHeaders" | "combineByColumns">,
): CombinedTable[] {
  const single = (entry: { pageNum: number; table: DetectedTable }): CombinedTable => ({
    rows: refsOf(entry),
    headerTextMap: entry.table.headerTextMap,
    fallbackRows: entry.table.fallbackRows,
    ...(entry.table.cells ? { cells: entry.table.cells.map((row) => [...row]) } : {}),
  });
  let signature: ((entry: { pageNum: number; table: DetectedTable }) => string) | null = null;
  // A ruled table combines only with ruled tables, by its first row.
  const ruledMark = (entry: { table: DetectedTable }) => (entry.table.cells ? "ruled:" : "");
  if (options.combineByHeaders) {
    signature = (entry) =>
      ruledMark(entry) +
      (entry.table.cells?.[0] ?? headerPieces(entry, maps).map((piece) => piece.item.str))
        .map((text) => text.trim())
        .join("|");
  } else if (options.combineByColumns) {
    signature = (entry) => ruledMark(entry) + String(entry.table.cells?.[0].length ?? headerPieces(entry, maps).length);
  }
  if (!signature) return tables.map(single);
  const used = new Set<number>();
  const combined: CombinedTable[] = [];
  tables.forEach((entry, index) => {
    if (used.has(index)) return;
    used.add(index);
    const table = single(entry);
    const key = signature(entry);
    for (let later = index + 1; later < tables.length; later += 1) {
      if (used.has(later) || signature(tables[later]) !== key) continue;
      used.add(later);
      table.rows.push(...refsOf(tables[later], 1));
      table.cells?.push(...(tables[later].table.cells ?? []).slice(1));
    }
    combined.push(table);
  });
  return combined;
}

interface PlacedPiece {
  piece: TextPiece;
  column: number;
}

/**
 * The pieces that start floating columns: going through the rows in order,
 * a piece of no header column that aligns with such a piece of another row
 * and with no floating column yet. Neighbours are found through the pieces
 * sorted by each edge, so a long table is not compared pair by pair.
 */
function floatingColumns(rows: PlacedPiece[][], tolerances: AlignmentTolerances): TextPiece[] {
  const loose = rows.flatMap((row, rowIndex) =>
    row.filter(({ column }) => column < 0).map(({ piece }) => ({ piece, rowIndex })),
  );
  const measures: Array<[(piece: TextPiece) => number, number]> = [
    [(piece) => piece.x, tolerances.leftRightMarginError],
    [(piece) => piece.x + piece.width, tolerances.leftRightMarginError],
    [(piece) => piece.x + piece.width / 2, tolerances.centerMarginError],
  ];
  const sorted = measures.map(([measure]) => [...loose].sort((a, b) => measure(a.piece) - measure(b.piece)));
  const position = sorted.map((list) => new Map(list.map((entry, index) => [entry, index])));
  const sharedWithAnotherRow = (entry: (typeof loose)[number]) =>
    measures.some(([measure, tolerance], m) => {
      const list = sorted[m];
      const at = position[m].get(entry) as number;
      const value = measure(entry.piece);
      for (const step of [-1, 1]) {
        for (let index = at + step; index >= 0 && index < list.length; index += step) {
          if (Math.abs(measure(list[index].piece) - value) > tolerance) break;
          if (list[index].rowIndex !== entry.rowIndex) return true;
        }
      }
      return false;
    });
  const floating: TextPiece[] = [];
  for (const entry of loose) {
    if (floating.some((existing) => optionAligned(entry.piece, existing, tolerances))) continue;
    if (sharedWithAnotherRow(entry)) floating.push(entry.piece);
  }
  return floating;
}

// A spreadsheet evaluates a cell that begins with one of these as a
// formula, quoted or not. A leading "-" is left alone where the cell is a
// lone dash (an empty entry of a results table) or a plain negative number,
// which a spreadsheet reads as a value, never as a formula.
const FORMULA_LEAD = /^[=+@\t\r]/u;
const LONE_DASH_OR_NEGATIVE_NUMBER = /^-(?:|\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+\.?\d*|\.\d+)$/u;

/**
 * `text` as a spreadsheet shows it rather than evaluates it: a single
 * quote before a cell that begins with "=", "+", "@", a tab or a carriage
 * return, or with "-" unless the whole cell is a lone dash or a plain
 * negative number ("-", "-5", "-0.25", "-1,200.50" stay as they are).
 */
export function formulaSafeCell(text: string): string {
  if (FORMULA_LEAD.test(text)) return `'${text}`;
  return text.startsWith("-") && !LONE_DASH_OR_NEGATIVE_NUMBER.test(text) ? `'${text}` : text;
}

const quoted = (text: string) => `"${formulaSafeCell(text).replace(/"/g, '""')}"`;

interface Column {
  x: number;
  text: string;
  piece: TextPiece;
  floating: boolean;
}

/**
 * Table number `n` as CSV text: "Table n", the header line (or the grid
 * rows), one fully quoted line per data row, and an empty line; pieces
 * that fit no header column go to floating columns they share with
 * another row.
 */
export function formatTableAsCSVString(
  table: CombinedTable,
  n: number,
  maps: PageRowMaps,
  tolerances: AlignmentTolerances,
): string {
  if (table.cells) return `${[`Table ${n}`, ...table.cells.map((row) => row.map(quoted).join(","))].join("\n")}\n\n`;
  const [headerRef, ...dataRefs] = table.rows;
  const header = byX(maps[headerRef.pageNum]?.get(headerRef.key) ?? []);
  const rows: PlacedPiece[][] = dataRefs.map((ref) =>
    byX(maps[ref.pageNum]?.get(ref.key) ?? []).map((piece) => ({
      piece,
      column: header.findIndex((column) => optionAligned(piece, column, tolerances)),
    })),
  );

  const floating = floatingColumns(rows, tolerances);

  const columns: Column[] = [
    ...header.map((piece, k) => ({
      x: piece.x,
      text: table.headerTextMap[k] ?? piece.item.str,
      piece,
      floating: false,
    })),
    ...floating.map((piece) => ({ x: piece.x, text: "", piece, floating: true })),
  ].sort((a, b) => a.x - b.x || Number(a.floating) - Number(b.floating));

  const lines = [`Table ${n}`];
  if (table.fallbackRows) for (const cells of table.fallbackRows) lines.push(cells.join(","));
  else lines.push(columns.map((column) => quoted(column.text)).join(","));
  for (const row of rows) {
    const cells = columns.map(() => "");
    for (const { piece, column } of row) {
      const target =
        column >= 0
          ? columns.findIndex((entry) => !entry.floating && entry.piece === header[column])
          : columns.findIndex((entry) => entry.floating && optionAligned(piece, entry.piece, tolerances));
      if (target >= 0) cells[target] = piece.item.str;
    }
    lines.push(cells.map(quoted).join(","));
  }
  return `${lines.join("\n")}\n\n`;
}
