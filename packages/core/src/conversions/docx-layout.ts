// Reading order of the Word export: positioned text items merged into
// pieces, pieces assembled into paragraph blocks, list markers recognised,
// and the rule for a space between two runs. Coordinates are PDF points
// with the origin at the page's top left.

import { bodyFontSize } from "./docx-columns";
import { fontKey, parseFontStyle, type FontStyle } from "./docx-fonts";
import { spaceThreshold } from "./docx-scripts";
import { markParagraphStarts, type IndentLine } from "./docx-indents";
import type { TextItem } from "./docx-text-item";

export type { TextItem } from "./docx-text-item";

export interface AnnotationRecord {
  subtype: "Link" | "Highlight" | "Underline" | "StrikeOut";
  rect: { x1: number; y1: number; x2: number; y2: number };
  url: string | null;
  color: string | null;
  pageIndex: number;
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
  /** A heading line (or lines) set apart from the body text; never a list item. */
  heading?: boolean;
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
      !item.spaceBefore &&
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

// A heading line is set this much larger than the page's body text, or bold where the body is not.
const HEADING_SIZE = 1.15;
// A line that opens with a section number ("1.", "2.3", "A.") and a capitalised word, short and
// without closing punctuation, after white space above it and followed by body text, is a heading too.
const SECTION_NUMBER = /^(?:\d+(?:\.\d+)*\.?|[A-Z]\.)\s+\p{Lu}/u;
const MAX_NUMBERED_HEADING = 60;
const HEADING_SPACE_ABOVE = 1.5;
const BOLD_FACE = /bold|black|heavy|demi|cmbx|-medi$|-med$/i;

/** Whether a font name reads as bold: the weight's own words, or URW's "Medi" for its bold. */
export function isBoldFace(item: Pick<TextItem, "face" | "fontName">): boolean {
  return BOLD_FACE.test(item.face ?? "") || parseFontStyle(item.fontName).weight === "bold";
}

interface Line extends IndentLine {
  pieces: TextItem[];
  size: number;
  bold: boolean;
  text: string;
  heading: boolean;
}

const sameRegion = (a: TextItem, b: TextItem) => a.pageIndex === b.pageIndex && (a.region ?? 0) === (b.region ?? 0);

/** Pieces in reading order cut into lines: one page, region and baseline each. */
function linesOf(sorted: readonly TextItem[]): Line[] {
  const lines: Line[] = [];
  for (const piece of sorted) {
    const line = lines[lines.length - 1];
    const last = line?.pieces[line.pieces.length - 1];
    if (line && last && sameRegion(last, piece) && Math.abs(piece.y - last.y) <= MERGE_LINE) line.pieces.push(piece);
    else lines.push({ pieces: [piece], size: 0, bold: false, text: "", heading: false });
  }
  for (const line of lines) {
    const main = line.pieces.filter((piece) => !piece.rise);
    const measured = main.length > 0 ? main : line.pieces;
    line.size = Math.max(...measured.map((piece) => piece.fontSize));
    line.bold = measured.every(isBoldFace);
    line.text = line.pieces
      .map((piece) => piece.text)
      .join(" ")
      .trim();
  }
  return lines;
}

/** Marks the heading lines of each page against the page's body size and weight. */
function markHeadings(lines: Line[]): void {
  const pages = new Map<number, TextItem[]>();
  for (const line of lines) {
    const page = pages.get(line.pieces[0].pageIndex) ?? [];
    page.push(...line.pieces);
    pages.set(line.pieces[0].pageIndex, page);
  }
  const body = new Map<number, { size: number; bold: boolean }>();
  for (const [page, pieces] of pages) {
    const characters = pieces.reduce((sum, piece) => sum + piece.text.length, 0);
    const bold = pieces.filter(isBoldFace).reduce((sum, piece) => sum + piece.text.length, 0);
    body.set(page, { size: bodyFontSize(pieces), bold: bold * 2 > characters });
  }
  lines.forEach((line, index) => {
    const { size, bold } = body.get(line.pieces[0].pageIndex)!;
    if (size > 0 && line.size >= HEADING_SIZE * size) line.heading = true;
    else if (line.bold && !bold) line.heading = true;
    else line.heading = isNumberedHeading(lines, index, size);
  });
}

function isNumberedHeading(lines: readonly Line[], index: number, bodySize: number): boolean {
  const line = lines[index];
  // A footnote opens with its mark, not a section number.
  if (
    line.pieces[0].rise ||
    !SECTION_NUMBER.test(line.text) ||
    line.text.length > MAX_NUMBERED_HEADING ||
    /[.,;:]$/.test(line.text)
  )
    return false;
  const first = line.pieces[0];
  const previous = lines[index - 1]?.pieces[0];
  const next = lines[index + 1];
  const spaced =
    !previous ||
    !sameRegion(previous, first) ||
    first.y - previous.y >= HEADING_SPACE_ABOVE * LINE_HEIGHT * Math.max(line.size, bodySize);
  const bodyFollows = !!next && sameRegion(next.pieces[0], first) && !SECTION_NUMBER.test(next.text);
  return spaced && bodyFollows;
}

/**
 * The piece whose size and weight decide a piece's paragraph: a script
 * decides nothing itself, it goes with the text of its line it touches.
 */
function decidingPiece(line: Line, index: number): TextItem {
  const piece = line.pieces[index];
  if (!piece.rise) return piece;
  const step = piece.leadingMark ? 1 : -1;
  for (let k = index + step; k >= 0 && k < line.pieces.length; k += step) {
    if (!line.pieces[k].rise) return line.pieces[k];
  }
  return piece;
}

/**
 * Pieces in reading order gathered into paragraph blocks by page, region,
 * line gap, size and weight; a heading line starts and ends a block of its
 * own (consecutive heading lines of one size and weight share it).
 */
export function assembleParagraphs(pieces: readonly TextItem[]): ParagraphBlock[] {
  const lines = linesOf([...pieces].sort(compareReadingOrder));
  markHeadings(lines);
  markParagraphStarts(lines);
  const blocks: ParagraphBlock[] = [];
  let block: ParagraphBlock | null = null;
  let previous: TextItem | null = null;
  let previousDecider: TextItem | null = null;
  let previousLine: Line | null = null;
  // Where the text of the current list item starts, after its bullet.
  let itemTextX: number | null = null;
  for (const line of lines) {
    line.pieces.forEach((piece, index) => {
      const decider = decidingPiece(line, index);
      const lineBreak = index === 0 && previousLine !== null;
      const headingBreak =
        lineBreak &&
        (line.heading !== previousLine!.heading ||
          (line.heading &&
            (Math.abs(line.size - previousLine!.size) > STYLE_SIZE || line.bold !== previousLine!.bold)));
      // An indented first line opens a paragraph; a column's first line may carry on the one before.
      // A line that opens with a bullet is a list item of its own, and one left of its text ends it.
      const bulleted = index === 0 && BULLET_LINE.test(line.text);
      const outdented = lineBreak && itemTextX !== null && piece.x < itemTextX - SPACE_FACTOR * line.size;
      const opens = lineBreak && (line.indented === true || bulleted || outdented);
      const carried = lineBreak && line.carries === true;
      if (
        !block ||
        !previous ||
        !previousDecider ||
        headingBreak ||
        opens ||
        (!carried && startsBlock(previous, piece, previousDecider, decider))
      ) {
        block = blockOf(piece);
        if (line.heading) block.heading = true;
        blocks.push(block);
        itemTextX = bulleted ? (line.pieces[1] ?? piece).x : null;
      } else {
        const height = lineHeight(previous, piece);
        const horizontalGap = piece.x - (previous.x + previous.width);
        const spaced =
          Math.abs(piece.y - previous.y) > SPACE_FACTOR * height ||
          previous.hasEOL ||
          horizontalGap > SPACE_FACTOR * averageCharWidth(previous);
        block.text += spaced ? ` ${piece.text}` : piece.text;
        block.items.push(piece);
      }
      previous = piece;
      previousDecider = decider;
    });
    previousLine = line;
  }
  return blocks;
}

// A column or a spanning band is never continued by the next one.
function startsBlock(previous: TextItem, piece: TextItem, previousDecider: TextItem, decider: TextItem): boolean {
  const height = lineHeight(previousDecider, decider);
  return (
    !sameRegion(previous, piece) ||
    Math.abs(piece.y - previous.y) > PARAGRAPH_GAP * height ||
    Math.abs(decider.fontSize - previousDecider.fontSize) > PARAGRAPH_SIZE ||
    parseFontStyle(decider.fontName).weight !== parseFontStyle(previousDecider.fontName).weight
  );
}

// Bullets, with the symbol fonts' usual list marks (squares, diamonds, arrowheads, check marks).
const BULLET_MARKS = "\u2022\u2023\u25E6\u2043\u25AA\u25CF\u25A0\u25A1\u25C6\u2756\u27A2\u2713\u25CB";
const BULLET = new RegExp(`^[${BULLET_MARKS}\u2212\u2013\u2014-]\\s+`);
const BULLET_LINE = new RegExp(`^[${BULLET_MARKS}]\\s`);
const NUMBER = /^(?:\d+|[ivx]+|[a-z])[.)]\s+/i;

/** Marks bulleted and numbered blocks and keeps their marker with its white space. */
export function detectLists(blocks: ParagraphBlock[]): ParagraphBlock[] {
  for (const block of blocks) {
    // A numbered heading keeps its number as text.
    if (block.heading) continue;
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

// Without a known space width, the space is estimated from the item's
// characters, and never wider than this share of an em.
const ESTIMATED_SPACE_EM = 0.3;

/**
 * Whether a run of one space goes between the runs of `previous` and
 * `current`. On one line, a gap at least a space of the earlier item's font
 * wide is a space whatever the two fonts are; a word drawn in pieces
 * (kerning, a ligature, a font change inside it) has narrower gaps.
 */
export function shouldInsertSpace(previous: TextItem, current: TextItem): boolean {
  const before = previous.text;
  const after = current.text;
  if (/\s$/.test(before) || /^\s/.test(after)) return false;
  const height = lineHeight(previous, current);
  if (Math.abs(current.y - previous.y) > SPACE_FACTOR * height || previous.hasEOL) {
    return !DASHES.some((dash) => before.endsWith(dash));
  }
  // A mark that opens its line stands apart from the text it marks.
  if (previous.leadingMark && !current.leadingMark) return true;
  const average = averageCharWidth(previous);
  const threshold = SPACE_FACTOR * average;
  const gap = current.x - (previous.x + previous.width);
  if (before === "-" || after === "-" || DASHES.some((dash) => before.endsWith(dash) || after.startsWith(dash))) {
    return Number.isFinite(gap) && gap > 1.5 * threshold;
  }
  // Across a font change, a blank the rendering library read between them is a space it measured.
  if (current.spaceBefore && Number.isFinite(gap) && gap > 0) return true;
  if (Number.isFinite(gap) && previous.width > 0) {
    const space = spaceThreshold(previous) ?? Math.min(threshold, ESTIMATED_SPACE_EM * previous.fontSize);
    return gap >= space;
  }
  if (Number.isFinite(gap) && gap > threshold) return true;
  return before !== "" && after !== "" && ALPHANUMERIC_END.test(before) && ALPHANUMERIC_START.test(after);
}
