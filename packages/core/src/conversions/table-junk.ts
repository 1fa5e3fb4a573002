// Font junk among table candidates. Text of a font with no usable mapping
// to characters comes out of the rendering library as its raw codes
// ("=<6>?J+B:F>*:</+>?7-<#0(1923#"), mostly symbols where readable text
// is mostly letters and digits. A candidate whose cells are mostly such
// text, judged against the page's other text, is no table.

import type { DetectedTable } from "./table-options";
import type { RowMap } from "./table-rows";

// A cell is judged when it has at least this many characters besides white space.
const MIN_JUDGED_LENGTH = 3;
// A junk cell is mostly symbols ...
const JUNK_SHARE = 0.5;
// ... and well above the share of symbols in the page's readable text.
const JUNK_MARGIN = 0.25;
// The page's other text sets the share from this many characters up; below it the share is taken as 0.
const MIN_PAGE_SAMPLE = 40;
const SYMBOL = /[^\p{L}\p{N}\p{M}\s]/u;
const SPACE = /\s/u;
// Numbers as tables write them: signs, currency, separators, per cent, bracketed negatives.
const NUMBER = /^[([\-\u2212\u2013+]?[$\u20AC\u00A3\u00A5]?\d[\d.,\s]*%?[)\]]?$/u;

interface Counts {
  symbols: number;
  characters: number;
}

/** The characters of `text` besides white space, and how many of them are neither letters, marks nor digits. */
export function symbolCounts(text: string): Counts {
  let symbols = 0;
  let characters = 0;
  for (const character of text) {
    if (SPACE.test(character)) continue;
    characters += 1;
    if (SYMBOL.test(character)) symbols += 1;
  }
  return { symbols, characters };
}

/**
 * Whether a cell's text reads as font junk on a page whose readable text
 * has `pageShare` symbols per character: enough characters, not a number,
 * and more than half symbols and well above the page's share.
 */
export function isJunkCell(text: string, pageShare: number): boolean {
  const trimmed = text.trim();
  const { symbols, characters } = symbolCounts(trimmed);
  if (characters < MIN_JUDGED_LENGTH || NUMBER.test(trimmed)) return false;
  const share = symbols / characters;
  return share > JUNK_SHARE && share > pageShare + JUNK_MARGIN;
}

/**
 * Whether most judged cells of `table` (its rows' pieces in `rowMap`) are
 * font junk against the share of symbols in the page's text outside the
 * table. A table without judged cells is kept.
 */
export function isFontJunkTable(table: DetectedTable, rowMap: RowMap): boolean {
  const own = new Set(table.rows);
  const page: Counts = { symbols: 0, characters: 0 };
  for (const [key, pieces] of rowMap) {
    if (own.has(key)) continue;
    for (const piece of pieces) {
      const counts = symbolCounts(String(piece.item.str ?? ""));
      page.symbols += counts.symbols;
      page.characters += counts.characters;
    }
  }
  const pageShare = page.characters >= MIN_PAGE_SAMPLE ? page.symbols / page.characters : 0;
  let judged = 0;
  let junk = 0;
  for (const key of table.rows) {
    for (const piece of rowMap.get(key) ?? []) {
      const text = String(piece.item.str ?? "");
      if (symbolCounts(text).characters < MIN_JUDGED_LENGTH) continue;
      judged += 1;
      if (isJunkCell(text, pageShare)) junk += 1;
    }
  }
  return judged > 0 && junk * 2 > judged;
}
