// Table detection on one page: runs of rows whose pieces line up under a
// header row, closed by a horizontal rule between the header and the last
// row; stacked header lines folded into the header, a ruled header band
// grouped by alignment or read from the grid.

import type { DetectedTable, TableExtractOptions } from "./table-options";
import type { HorizontalRule } from "./table-rules";
import { matchCount, optionAligned, pairAligned, rowY, sortedRowKeys, type RowMap, type TextPiece } from "./table-rows";

/** Reads the header band's CSV rows from the page's grid, given the header's y; may throw. */
export type GridReader = (headerY: number) => Promise<string[][] | null>;

export interface DetectContext {
  rowMap: RowMap;
  /** Every rule found so far; only this page's are read. */
  rules: readonly HorizontalRule[];
  pageNum: number;
  options: TableExtractOptions;
  readGrid?: GridReader;
}

const BAND_TOLERANCE = 2.5;
// Rows are compared piece by piece; a row with more pieces than this is
// no table row and never starts one, which bounds the work on a hostile page.
export const MAX_ROW_PIECES = 1000;
const ORIGINAL_HEADER_SUFFIX = "_original_header";

const right = (piece: TextPiece) => piece.x + piece.width;
const centre = (piece: TextPiece) => piece.x + piece.width / 2;
const byX = (pieces: readonly TextPiece[]) => [...pieces].sort((a, b) => a.x - b.x);

/** Pair-aligned pieces between two rows, when enough and consistent with both rows' piece counts. */
function rowsStartTable(a: readonly TextPiece[], b: readonly TextPiece[], minAligned: number): boolean {
  if (a.length > MAX_ROW_PIECES || b.length > MAX_ROW_PIECES) return false;
  const pairs: Array<[TextPiece, TextPiece]> = [];
  for (const p of a) for (const q of b) if (pairAligned(p, q)) pairs.push([p, q]);
  if (pairs.length < minAligned) return false;
  if (a.length < b.length) return a.every((p) => pairs.some(([first]) => first === p));
  if (a.length > b.length) return b.every((q) => pairs.some(([, second]) => second === q));
  return pairs.length === a.length;
}

/** Groups of band pieces aligned on left edges, right edges or centres, sorted by their smallest x. */
function bandGroups(band: Array<{ piece: TextPiece; row: string }>): Array<Array<{ piece: TextPiece; row: string }>> {
  const groups: Array<Array<{ piece: TextPiece; row: string }>> = [];
  const grouped = new Set<TextPiece>();
  for (const measure of [(p: TextPiece) => p.x, right, centre]) {
    const used = new Set<TextPiece>();
    for (const entry of band) {
      if (used.has(entry.piece)) continue;
      used.add(entry.piece);
      const group = [entry];
      for (const other of band) {
        if (used.has(other.piece) || other.row === entry.row) continue;
        if (Math.abs(measure(other.piece) - measure(entry.piece)) <= BAND_TOLERANCE) {
          group.push(other);
          used.add(other.piece);
        }
      }
      if (group.length >= 2) {
        groups.push(group);
        for (const member of group) grouped.add(member.piece);
      }
    }
  }
  for (const entry of band) if (!grouped.has(entry.piece)) groups.push([entry]);
  const smallestX = (group: Array<{ piece: TextPiece }>) => Math.min(...group.map(({ piece }) => piece.x));
  return groups.sort((a, b) => smallestX(a) - smallestX(b));
}

interface HeaderOutcome {
  headerTextMap: string[];
  headerBottom: number;
  fallbackRows: string[][] | null;
  /** The key of the row added for the old header, when the band became the header. */
  originalHeaderKey: string | null;
}

/** The header's texts with the text above it, its ruled band, and the y its rule check starts from. */
async function buildHeader(tableRows: string[], keys: string[], context: DetectContext): Promise<HeaderOutcome> {
  const { rowMap, rules, pageNum, options } = context;
  const headerKey = tableRows[0];
  const headerY = rowY(headerKey);
  const header = byX(rowMap.get(headerKey) ?? []);
  const texts = header.map((piece) => piece.item.str.trim());

  const above = rules
    .filter((rule) => rule.page === pageNum && rule.start[1] > headerY)
    .sort((a, b) => a.start[1] - b.start[1]);
  const near = above[0] ?? null;
  const far = above[1] ?? null;
  const bound = (far ?? near)?.start[1] ?? Infinity;

  const limit = options.maxRowGapMultiplier * (headerY - rowY(tableRows[1]));
  const rowsAbove = keys.filter((key) => rowY(key) > headerY && rowY(key) < bound).sort((a, b) => rowY(a) - rowY(b));
  let previous = headerY;
  for (const key of rowsAbove) {
    if (rowY(key) - previous > limit) break;
    previous = rowY(key);
    for (const piece of rowMap.get(key) ?? []) {
      header.forEach((column, k) => {
        if (!optionAligned(piece, column, options)) return;
        if (k > 0 && piece.x < right(header[k - 1])) return;
        if (k < header.length - 1 && right(piece) > header[k + 1].x) return;
        texts[k] = `${piece.item.str.trim()} ${texts[k]}`;
      });
    }
  }

  const outcome: HeaderOutcome = {
    headerTextMap: texts,
    headerBottom: headerY,
    fallbackRows: null,
    originalHeaderKey: null,
  };
  if (!near || !far) return outcome;
  const band = keys
    .filter((key) => rowY(key) > near.start[1] && rowY(key) < far.start[1])
    .flatMap((row) => (rowMap.get(row) ?? []).map((piece) => ({ piece, row })));
  if (band.length === 0) return outcome;
  const groups = bandGroups(band);
  if (groups.length === header.length) {
    outcome.headerTextMap = groups.map((group) =>
      [...group]
        .sort((a, b) => rowY(b.row) - rowY(a.row))
        .map(({ piece }) => piece.item.str.trim())
        .join(" "),
    );
    outcome.headerBottom = Math.min(...band.map(({ row }) => rowY(row)));
    outcome.originalHeaderKey = `${headerKey}${ORIGINAL_HEADER_SUFFIX}`;
    rowMap.set(
      outcome.originalHeaderKey,
      header.map((piece) => ({ ...piece, item: { ...piece.item } })),
    );
    return outcome;
  }
  if (context.readGrid) {
    try {
      const rows = await context.readGrid(headerY);
      if (rows && rows.length > 0 && rows[0].length === header.length) outcome.fallbackRows = rows;
    } catch {
      // A grid that cannot be read leaves the table with its one-line header.
    }
  }
  return outcome;
}

/**
 * The tables of one page, top to bottom. Adds a row to `rowMap` for a
 * header replaced by its ruled band. Tables without a rule between their
 * last row and their header are dropped when validation is on.
 */
export async function detectTables(context: DetectContext): Promise<DetectedTable[]> {
  const { rowMap, rules, pageNum, options } = context;
  const log = options.debug ? (...parts: unknown[]) => console.log("[tables]", ...parts) : () => {};
  const keys = sortedRowKeys(rowMap);
  const rowOf = (index: number) => rowMap.get(keys[index]) ?? [];
  const tables: DetectedTable[] = [];
  let i = 0;
  while (i < keys.length - 1) {
    if (
      !rowsStartTable(rowOf(i), rowOf(i + 1), options.minAlignedColumns) ||
      (i + 2 < keys.length && !rowsStartTable(rowOf(i), rowOf(i + 2), options.minAlignedColumns))
    ) {
      i += 1;
      continue;
    }
    const tableRows = [keys[i], keys[i + 1]];
    let low = 0;
    let j = i + 2;
    for (; j < keys.length; j += 1) {
      const count = rowOf(j).length > MAX_ROW_PIECES ? 0 : matchCount(rowOf(i), rowOf(j), options);
      if (count <= 1) {
        low += 1;
        if (low >= options.maxConsecutiveLowMatches) break;
      } else {
        low = 0;
      }
      tableRows.push(keys[j]);
    }
    let next = j;
    const n = tableRows.length;
    if (n >= 3) {
      const lastGap = rowY(tableRows[n - 2]) - rowY(tableRows[n - 1]);
      const previousGap = rowY(tableRows[n - 3]) - rowY(tableRows[n - 2]);
      if (lastGap > previousGap + options.maxLastRowGapAddition) {
        next = keys.indexOf(tableRows.pop() as string);
      }
    }
    log("candidate rows", tableRows.length, "from row", i, "on page", pageNum);
    if (tableRows.length >= options.minAlignedColumns) {
      const header = await buildHeader(tableRows, keys, context);
      const lastY = rowY(tableRows[tableRows.length - 1]);
      const ruled =
        !options.enableHorizontalLineValidation ||
        rules.some((rule) => rule.page === pageNum && rule.start[1] > lastY && rule.start[1] < header.headerBottom);
      if (ruled) {
        if (header.originalHeaderKey) tableRows.splice(1, 0, header.originalHeaderKey);
        tables.push({ rows: tableRows, headerTextMap: header.headerTextMap, fallbackRows: header.fallbackRows });
      } else {
        log("dropped: no rule between the last row and the header on page", pageNum);
      }
    }
    i = next;
  }
  return tables;
}
