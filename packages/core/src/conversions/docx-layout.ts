// Reading order of the Word export: positioned text items merged into
// pieces, pieces assembled into paragraph blocks, list markers recognised,
// and the rule for a space between two runs. Coordinates are PDF points
// with the origin at the page's top left.

import { fontKey, parseFontStyle, type FontStyle } from "./docx-fonts";

export interface AnnotationRecord {
  subtype: "Link" | "Highlight" | "Underline" | "StrikeOut";
  rect: { x1: number; y1: number; x2: number; y2: number };
  url: string | null;
  color: string | null;
  pageIndex: number;
}

export interface TextItem {
  text: string;
  fontName: string;
  fontSize: number;
  x: number;
  y: number;
  width: number;
  hasEOL: boolean;
  pageIndex: number;
  annotation?: { type: string; url: string | null; color: string | null };
  /** The item's column or band in the page's order (docx-columns); 0 when absent. */
  region?: number;
}

export type BlockType = "paragraph" | "list-item-bullet" | "list-item-number";

export interface ParagraphBlock {
  text: string;
  items: TextItem[];
  style: FontStyle;
  fontSize: number;
  x: number;
  y: number;
  pageIndex: number;
  type: BlockType;
  listPrefixText: string;
  /** The region of its first item. */
  region?: number;
}

const SAME_LINE = 4;
const MERGE_LINE = 3;
const MERGE_GAP = 0.3;
const STYLE_SIZE = 0.5;
const LINE_HEIGHT = 1.2;
const PARAGRAPH_GAP = 1.8;
const PARAGRAPH_SIZE = 2;
const SPACE_FACTOR = 0.6;
const DASHES = ["-", "\u2013", "\u2014"];

/**
 * Page, then the region (column or band) of the page's layout, then y
 * unless two items are within 4 points of one line, then x.
 */
export function compareReadingOrder(a: TextItem, b: TextItem): number {
  if (a.pageIndex !== b.pageIndex) return a.pageIndex - b.pageIndex;
  const region = (a.region ?? 0) - (b.region ?? 0);
  if (region !== 0) return region;
  if (Math.abs(a.y - b.y) < SAME_LINE) return a.x - b.x;
  return a.y - b.y;
}

/** Width per character, or half the font size (at least 1) without a width; 0 without text. */
export function averageCharWidth(item: Pick<TextItem, "text" | "width" | "fontSize">): number {
  if (item.text.length === 0) return 0;
  if (item.width > 0) return item.width / item.text.length;
  return Math.max(item.fontSize, 1) * 0.5;
}

function sameStyle(a: TextItem, b: TextItem): boolean {
  return fontKey(a.fontName) === fontKey(b.fontName) && Math.abs(a.fontSize - b.fontSize) < STYLE_SIZE;
}

/** Items of one line and style, touching or nearly (0 to 0.3 character apart), as one piece each. */
export function mergeAdjacentTextItems(items: readonly TextItem[]): TextItem[] {
  const pieces: TextItem[] = [];
  let current: TextItem | null = null;
  for (const item of [...items].sort(compareReadingOrder)) {
    if (
      current &&
      current.pageIndex === item.pageIndex &&
      (current.region ?? 0) === (item.region ?? 0) &&
      Math.abs(current.y - item.y) <= MERGE_LINE &&
      !current.hasEOL &&
      sameStyle(current, item)
    ) {
      const gap = item.x - (current.x + current.width);
      if (gap >= 0 && gap <= MERGE_GAP * averageCharWidth(current)) {
        current.text += item.text;
        current.width = item.x + item.width - current.x;
        current.hasEOL = item.hasEOL;
        continue;
      }
    }
    current = { ...item };
    pieces.push(current);
  }
  return pieces;
}

/** Each piece takes the first annotation of its page whose rectangle holds its (x, y). */
export function matchAnnotations(pieces: TextItem[], annotations: readonly AnnotationRecord[]): TextItem[] {
  for (const piece of pieces) {
    const hit = annotations.find(
      ({ pageIndex, rect }) =>
        pageIndex === piece.pageIndex &&
        piece.x >= rect.x1 &&
        piece.x <= rect.x2 &&
        piece.y >= rect.y1 &&
        piece.y <= rect.y2,
    );
    if (hit) piece.annotation = { type: hit.subtype, url: hit.url, color: hit.color };
  }
  return pieces;
}

function lineHeight(a: TextItem, b: TextItem): number {
  return LINE_HEIGHT * Math.max(a.fontSize, b.fontSize);
}

function blockOf(item: TextItem): ParagraphBlock {
  return {
    text: item.text,
    items: [item],
    style: parseFontStyle(item.fontName),
    fontSize: item.fontSize,
    x: item.x,
    y: item.y,
    pageIndex: item.pageIndex,
    type: "paragraph",
    listPrefixText: "",
    region: item.region ?? 0,
  };
}

/** Pieces in reading order gathered into paragraph blocks by page, region, line gap, size and weight. */
export function assembleParagraphs(pieces: readonly TextItem[]): ParagraphBlock[] {
  const blocks: ParagraphBlock[] = [];
  let block: ParagraphBlock | null = null;
  for (const piece of [...pieces].sort(compareReadingOrder)) {
    const previous = block?.items[block.items.length - 1];
    if (!block || !previous) {
      block = blockOf(piece);
      blocks.push(block);
      continue;
    }
    const height = lineHeight(previous, piece);
    const verticalGap = Math.abs(piece.y - previous.y);
    // A column or a spanning band is never continued by the next one.
    if (
      piece.pageIndex !== previous.pageIndex ||
      (piece.region ?? 0) !== (previous.region ?? 0) ||
      verticalGap > PARAGRAPH_GAP * height ||
      Math.abs(piece.fontSize - previous.fontSize) > PARAGRAPH_SIZE ||
      parseFontStyle(piece.fontName).weight !== parseFontStyle(previous.fontName).weight
    ) {
      block = blockOf(piece);
      blocks.push(block);
      continue;
    }
    const horizontalGap = piece.x - (previous.x + previous.width);
    const spaced =
      verticalGap > SPACE_FACTOR * height ||
      previous.hasEOL ||
      horizontalGap > SPACE_FACTOR * averageCharWidth(previous);
    block.text += spaced ? ` ${piece.text}` : piece.text;
    block.items.push(piece);
  }
  return blocks;
}

const BULLET = /^[\u2022\u2023\u25E6\u2043\u2212\u2013\u2014-]\s+/;
const NUMBER = /^(?:\d+|[ivx]+|[a-z])[.)]\s+/i;

/** Marks bulleted and numbered blocks and keeps their marker with its white space. */
export function detectLists(blocks: ParagraphBlock[]): ParagraphBlock[] {
  for (const block of blocks) {
    const text = block.text.replace(/^\s+/, "");
    const bullet = BULLET.exec(text);
    const number = bullet ? null : NUMBER.exec(text);
    if (bullet) Object.assign(block, { type: "list-item-bullet", listPrefixText: bullet[0] });
    else if (number) Object.assign(block, { type: "list-item-number", listPrefixText: number[0] });
  }
  return blocks;
}

const ALPHANUMERIC_END = /[A-Za-z0-9]$/;
const ALPHANUMERIC_START = /^[A-Za-z0-9]/;

/** Whether a run of one space goes between the runs of `previous` and `current`. */
export function shouldInsertSpace(previous: TextItem, current: TextItem): boolean {
  const before = previous.text;
  const after = current.text;
  if (/\s$/.test(before) || /^\s/.test(after)) return false;
  const height = lineHeight(previous, current);
  if (Math.abs(current.y - previous.y) > SPACE_FACTOR * height || previous.hasEOL) {
    return !DASHES.some((dash) => before.endsWith(dash));
  }
  const average = averageCharWidth(previous);
  const threshold = SPACE_FACTOR * average;
  const gap = current.x - (previous.x + previous.width);
  if (before === "-" || after === "-" || DASHES.some((dash) => before.endsWith(dash) || after.startsWith(dash))) {
    return Number.isFinite(gap) && gap > 1.5 * threshold;
  }
  if (Number.isFinite(gap) && gap > threshold) return true;
  const wordBoundary = before !== "" && after !== "" && ALPHANUMERIC_END.test(before) && ALPHANUMERIC_START.test(after);
  if (!Number.isFinite(gap) || previous.width <= 0) return wordBoundary;
  if (fontKey(previous.fontName) !== fontKey(current.fontName) && wordBoundary) return gap >= -0.1 * average;
  return false;
}
