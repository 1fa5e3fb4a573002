// What a table looks like, beyond rows that line up. Rows that align also
// come from columns of running text, a caption beside them, a code listing
// or a figure's labels; a table's cells are short (a few words, numbers or
// symbols), most of its rows fill most of its columns, its cells do not
// continue each other's sentences, and it is set in a text face, not the
// typewriter face of a listing.

import type { DetectedTable } from "./table-options";
import type { RowMap, TextPiece } from "./table-rows";

// A short cell has at most this many words ...
const SHORT_CELL_WORDS = 5;
// ... and at least this share of the cells are short.
const SHORT_SHARE = 0.7;
// At least this share of the rows have cells in at least this share of the columns.
const FULL_ROW_SHARE = 0.6;
const FULL_ROW_COLUMNS = 0.6;
// Rows whose neighbouring cells read as one sentence, at most this share.
const SENTENCE_ROW_SHARE = 0.3;
// Cells in a typewriter face, at most this share.
const LISTING_SHARE = 0.5;
const CAPTION = /^(?:figure|fig\.|table|listing|algorithm)\s*[\dIVX]+\b/i;
// A cell of several words that ends mid-sentence, and one that carries on from it.
const SENTENCE_WORDS = 4;
const OPEN_END = /[\p{Ll},;-]$/u;
const LOWER_START = /^\p{Ll}/u;

/** The fonts' generic families of a page's text content, by font name. */
export type FontStyles = Record<string, { fontFamily?: string } | undefined>;

const words = (text: string) => text.trim().split(/\s+/).filter(Boolean).length;

/**
 * Whether a detected candidate looks like a table: short cells, full rows,
 * no sentences across its cells, no caption for a header, no listing.
 * Rows of pieces are read from `rowMap`; `styles` tells the typewriter face.
 */
export function isTableShaped(table: DetectedTable, rowMap: RowMap, styles: FontStyles = {}): boolean {
  const rows = table.rows.map((key) => [...(rowMap.get(key) ?? [])].sort((a, b) => a.x - b.x));
  const header = rows[0] ?? [];
  const columns = header.length;
  const cells: TextPiece[] = rows.flat();
  if (columns < 2 || cells.length === 0) return false;
  const text = (piece: TextPiece) => String(piece.item.str ?? "").trim();
  if (CAPTION.test(header.map(text).join(" "))) return false;
  const short = cells.filter((piece) => words(text(piece)) <= SHORT_CELL_WORDS).length;
  if (short < SHORT_SHARE * cells.length) return false;
  const full = rows.filter((row) => row.length >= FULL_ROW_COLUMNS * columns).length;
  if (full < FULL_ROW_SHARE * rows.length) return false;
  const sentences = rows.filter((row) =>
    row.some((piece, k) => {
      const before = k > 0 ? text(row[k - 1]) : "";
      return words(before) >= SENTENCE_WORDS && OPEN_END.test(before) && LOWER_START.test(text(piece));
    }),
  ).length;
  if (sentences > SENTENCE_ROW_SHARE * rows.length) return false;
  const typewriter = cells.filter(
    (piece) => styles[String(piece.item.fontName ?? "")]?.fontFamily === "monospace",
  ).length;
  return typewriter <= LISTING_SHARE * cells.length;
}
