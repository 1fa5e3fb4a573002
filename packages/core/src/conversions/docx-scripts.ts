// Superscripts and subscripts of the Word export, and the width of a space
// in each font of a page. A mark or an index is set smaller than the text
// beside it and raised or lowered by less than a line: it belongs to that
// line (its baseline becomes the line's, its size stays its own), so that
// footnote marks, affiliation marks and math indices never make lines or
// paragraphs of their own. Coordinates are PDF points, origin top left.

import type { TextItem } from "./docx-text-item";

// A script is at most this share of its line's size ...
const SCRIPT_SIZE = 1 / 1.15;
// ... raised or lowered by more than this (points) and less than this share of the line's size ...
const MIN_SHIFT = 0.5;
const MAX_SHIFT = 0.75;
// ... and touches the line's text: at most this share of the line's size apart.
const TOUCH = 0.3;
// Neighbours looked at for one item, which bounds the work on a hostile page.
const MAX_CANDIDATES = 64;
// A space is at least this share of an em in a font that has none, and never wider than this.
export const SPACELESS_EM = 0.15;
const MAX_SPACE_EM = 0.6;
// A space on one line may be narrower than any the page showed alone: justified lines shrink them.
const SPACE_SLACK = 0.8;

const end = (item: TextItem) => item.x + Math.max(item.width, 0);

function bucketsBy(items: readonly TextItem[], key: (item: TextItem) => number): Map<number, TextItem[]> {
  const buckets = new Map<number, TextItem[]>();
  for (const item of items) {
    const k = Math.round(key(item));
    const list = buckets.get(k);
    if (list) list.push(item);
    else buckets.set(k, [item]);
  }
  return buckets;
}

function near(buckets: Map<number, TextItem[]>, x: number, radius: number): TextItem[] {
  const found: TextItem[] = [];
  for (let k = Math.floor(x - radius); k <= Math.ceil(x + radius) && found.length < MAX_CANDIDATES; k++) {
    for (const item of buckets.get(k) ?? []) {
      found.push(item);
      if (found.length >= MAX_CANDIDATES) break;
    }
  }
  return found;
}

/**
 * Moves each superscript and subscript of one page onto the baseline of
 * the line it stands in, keeping its shift in `rise`. A mark that opens its
 * line (a footnote's or an affiliation's) is flagged `leadingMark`, so that
 * a space separates it from the text it marks.
 */
export function attachScripts(items: TextItem[]): void {
  const maxSize = Math.max(0, ...items.map((item) => item.fontSize));
  const radius = TOUCH * maxSize;
  const byEnd = bucketsBy(items, end);
  const byStart = bucketsBy(items, (item) => item.x);
  const moves: Array<{ item: TextItem; y: number; leading: boolean }> = [];
  for (const script of items) {
    const fits = (line: TextItem, gap: number) =>
      line !== script &&
      script.fontSize <= SCRIPT_SIZE * line.fontSize &&
      Math.abs(line.y - script.y) > MIN_SHIFT &&
      Math.abs(line.y - script.y) < MAX_SHIFT * line.fontSize &&
      Math.abs(gap) <= TOUCH * line.fontSize;
    const closest = (candidates: TextItem[]) =>
      candidates.sort((a, b) => Math.abs(a.y - script.y) - Math.abs(b.y - script.y))[0] ?? null;
    const before = closest(near(byEnd, script.x, radius).filter((line) => fits(line, script.x - end(line))));
    const after = before
      ? null
      : closest(near(byStart, end(script), radius).filter((line) => fits(line, line.x - end(script))));
    const line = before ?? after;
    if (line) moves.push({ item: script, y: line.y, leading: after !== null });
  }
  for (const { item, y, leading } of moves) {
    item.rise = item.y - y;
    item.y = y;
    if (leading) item.leadingMark = true;
  }
}

/** A blank pdf.js text item: its font and width, for the page's space widths. */
export interface BlankItem {
  fontId: string;
  width: number;
  fontSize: number;
}

/**
 * The width of a space (in ems) of each font of a page: the narrowest blank
 * item drawn in that font. A font with no blank item whose items never
 * hold a space inside them has none (null); one whose items hold spaces
 * but showed none alone is left out (the width is then estimated).
 */
export function spaceWidths(
  items: ReadonlyArray<{ fontId: string; text: string }>,
  blanks: readonly BlankItem[],
): Map<string, number | null> {
  const widths = new Map<string, number | null>();
  for (const { fontId, width, fontSize } of blanks) {
    if (!(width > 0) || !(fontSize > 0)) continue;
    const em = Math.min(width / fontSize, MAX_SPACE_EM);
    widths.set(fontId, Math.min(widths.get(fontId) ?? Infinity, em));
  }
  const spaced = new Set(items.filter(({ text }) => /\s/.test(text.trim())).map(({ fontId }) => fontId));
  for (const { fontId } of items) if (!widths.has(fontId) && !spaced.has(fontId)) widths.set(fontId, null);
  return widths;
}

/** The least gap (points) that reads as a space after `item`, from its font's space width. */
export function spaceThreshold(item: Pick<TextItem, "fontSize" | "spaceEm">): number | null {
  if (item.spaceEm === undefined) return null;
  const em = item.spaceEm === null ? SPACELESS_EM : Math.max(SPACELESS_EM, item.spaceEm * SPACE_SLACK);
  return em * item.fontSize;
}
