// The page text that the user searches and the engines match against:
// text-item geometry, the line test, the synthetic-space rule that joins
// items into one text, and the literal occurrence search with its case
// folding. Pure functions over plain records, with no PDF library, so the
// editor page counts occurrences with the very rule the engines use.

/** Where a run of text starts and ends on the page, and how big it is. */
export interface TextLineSpan {
  x: number;
  y: number;
  endX: number;
  endY: number;
  /** Unit advance direction. */
  directionX: number;
  directionY: number;
  fontSize: number;
}

/** One text item of the renderer with non-empty text, placed in the document text. */
export interface SourceTextItem extends TextLineSpan {
  /** 1-based page number. */
  page: number;
  text: string;
  /** Offsets in the synthetic document text, end exclusive. */
  start: number;
  end: number;
  fontFamily?: string;
  fontName?: string;
  width: number;
}

/** A text to find; letter case is ignored unless `caseSensitive` is true. */
export interface TextSearchQuery {
  text: string;
  caseSensitive?: boolean;
}

/** One requested rewrite: the text, its replacement (empty deletes), and optionally which occurrence. */
export interface TextRewriteMatch extends TextSearchQuery {
  replacement: string;
  /** The document-wide n-th occurrence (from 1), counted in page order; absent: every occurrence. */
  occurrence?: number;
  /**
   * Write only the changed characters, in the font of the replaced text,
   * and keep the text after them in place; where that font cannot show
   * them, remove the occurrence with its width kept and report its style
   * in the result's `replacementFallbacks`.
   */
  keepLayout?: boolean;
}

/** A found occurrence, end exclusive. */
export interface TextRange {
  start: number;
  end: number;
}

/** What `analyzeTextLineContinuity` measured between two spans. */
export interface TextLineContinuity {
  sameLine: boolean;
  gapAlongAdvance: number;
  baselineDelta: number;
  baselineTolerance: number;
  gapTolerance: number;
  directionDot: number;
}

const MIN_DIRECTION_LENGTH = 0.000001;
const SAME_DIRECTION_MIN_DOT = 0.98;
const BASELINE_TOLERANCE_FACTOR = 0.25;
const GAP_TOLERANCE_FACTOR = 0.5;
const MIN_TOLERANCE = 1;
/** A gap wider than this share of the font size reads as a word break. */
export const SYNTHETIC_SPACE_GAP_FACTOR = 0.2;
const MIN_SYNTHETIC_SPACE_GAP = 1;

const WHITESPACE = /\s/gu;
const STARTS_WITH_WHITESPACE = /^\s/u;
const ENDS_WITH_WHITESPACE = /\s$/u;

/**
 * The font size of an item from its text-space-to-page transform a b c d:
 * the largest of |(a, b)|, |(c, d)| and |d|; without a transform, the
 * item's height (not below 0).
 */
export function fontSizeFromTransform(transform: readonly number[] | undefined, height = 0): number {
  if (!transform || transform.length < 4) return Math.max(0, Number.isFinite(height) ? height : 0);
  const [a, b, c, d] = transform;
  return Math.max(Math.hypot(a, b), Math.hypot(c, d), Math.abs(d));
}

/** The unit advance direction (a, b) of a transform; (1, 0) when it vanishes. */
export function directionFromTransform(transform: readonly number[] | undefined): { x: number; y: number } {
  const a = transform?.[0] ?? 1;
  const b = transform?.[1] ?? 0;
  const length = Math.hypot(a, b);
  if (!(length > MIN_DIRECTION_LENGTH)) return { x: 1, y: 0 };
  return { x: a / length, y: b / length };
}

/**
 * Whether `right` continues the line that `left` ends: the directions agree
 * (dot product at least 0.98), the start points lie within a quarter of the
 * larger font size of one baseline, and `right` does not start more than
 * half that size before `left` ends (both tolerances at least 1).
 */
export function analyzeTextLineContinuity(left: TextLineSpan, right: TextLineSpan): TextLineContinuity {
  const fontSize = Math.max(left.fontSize, right.fontSize);
  const baselineTolerance = Math.max(MIN_TOLERANCE, BASELINE_TOLERANCE_FACTOR * fontSize);
  const gapTolerance = Math.max(MIN_TOLERANCE, GAP_TOLERANCE_FACTOR * fontSize);
  const directionDot = left.directionX * right.directionX + left.directionY * right.directionY;
  let dx = left.directionX + right.directionX;
  let dy = left.directionY + right.directionY;
  const length = Math.hypot(dx, dy);
  if (length > MIN_DIRECTION_LENGTH) {
    dx /= length;
    dy /= length;
  } else {
    dx = left.directionX;
    dy = left.directionY;
  }
  const baselineDelta = -dy * (right.x - left.x) + dx * (right.y - left.y);
  const gapAlongAdvance = right.x * dx + right.y * dy - (left.endX * dx + left.endY * dy);
  const sameLine =
    directionDot >= SAME_DIRECTION_MIN_DOT &&
    Math.abs(baselineDelta) <= baselineTolerance &&
    gapAlongAdvance >= -gapTolerance;
  return { sameLine, gapAlongAdvance, baselineDelta, baselineTolerance, gapTolerance, directionDot };
}

/**
 * Whether one space is counted between two runs of text that follow each
 * other: neither side brings its own whitespace, and they are on different
 * pages, on different lines, or apart by more than max(1, 0.2 x the larger
 * font size) along the line.
 */
export function needsSyntheticSpace(
  previous: TextLineSpan & { text: string; page?: number },
  next: TextLineSpan & { text: string; page?: number },
): boolean {
  if (ENDS_WITH_WHITESPACE.test(previous.text) || STARTS_WITH_WHITESPACE.test(next.text)) return false;
  if (previous.page !== next.page) return true;
  const continuity = analyzeTextLineContinuity(previous, next);
  if (!continuity.sameLine) return true;
  const threshold = Math.max(
    MIN_SYNTHETIC_SPACE_GAP,
    SYNTHETIC_SPACE_GAP_FACTOR * Math.max(previous.fontSize, next.fontSize),
  );
  return continuity.gapAlongAdvance > threshold;
}

/** A text item as the renderer's text content gives it (pdf.js's TextItem, read structurally). */
export interface RendererTextItem {
  str: string;
  transform?: readonly number[];
  width?: number;
  height?: number;
  fontName?: string;
}

/** One page's text content: items (marked-content entries without `str` are passed over) and font styles. */
export interface RendererTextContent {
  items: readonly (RendererTextItem | object)[];
  styles?: Readonly<Record<string, { fontFamily?: string } | undefined>>;
}

function isRendererTextItem(item: RendererTextItem | object): item is RendererTextItem {
  return typeof (item as Partial<RendererTextItem>).str === "string";
}

function finiteOr(value: number | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function placeItem(
  item: RendererTextItem,
  page: number,
  start: number,
  styles: RendererTextContent["styles"],
): SourceTextItem {
  const transform = Array.isArray(item.transform) ? item.transform.map(Number) : undefined;
  const direction = directionFromTransform(transform);
  const x = finiteOr(transform?.[4], 0);
  const y = finiteOr(transform?.[5], 0);
  const width = finiteOr(item.width, 0);
  const fontFamily = item.fontName ? styles?.[item.fontName]?.fontFamily : undefined;
  return {
    page,
    text: item.str,
    start,
    end: start + item.str.length,
    ...(fontFamily ? { fontFamily } : {}),
    ...(item.fontName ? { fontName: item.fontName } : {}),
    x,
    y,
    width,
    fontSize: fontSizeFromTransform(transform, finiteOr(item.height, 0)),
    directionX: direction.x,
    directionY: direction.y,
    endX: x + direction.x * width,
    endY: y + direction.y * width,
  };
}

/**
 * Appends one page's items with non-empty text to the document's list, in
 * the renderer's order, continuing its offsets: one space is counted before
 * an item wherever `needsSyntheticSpace` asks for one. Pages must be
 * appended in order.
 */
export function appendSourceTextItems(items: SourceTextItem[], pageNumber: number, content: RendererTextContent): void {
  for (const raw of content.items) {
    if (!isRendererTextItem(raw) || raw.str.length === 0) continue;
    const previous = items[items.length - 1];
    let placed = placeItem(raw, pageNumber, previous ? previous.end : 0, content.styles);
    if (previous && needsSyntheticSpace(previous, placed)) {
      placed = { ...placed, start: placed.start + 1, end: placed.end + 1 };
    }
    items.push(placed);
  }
}

/**
 * The text of one page's items at their document offsets, the gaps between
 * them (synthetic spaces) filled with spaces. Offset 0 of the result is the
 * first item's start.
 */
export function buildPageTextFromSourceItems(items: readonly SourceTextItem[]): string {
  if (items.length === 0) return "";
  const base = items[0].start;
  let text = "";
  for (const item of items) {
    const gap = item.start - base - text.length;
    if (gap > 0) text += " ".repeat(gap);
    text += item.text;
  }
  return text;
}

/** The text without any whitespace. */
export function removeWhitespace(text: string): string {
  return text.replace(WHITESPACE, "");
}

// Case is folded one code point at a time, so that folding never moves
// where an occurrence starts or ends in the original text (lowering a whole
// string can depend on neighbours, as final sigma does) and every folded
// unit still knows the offset it came from (lowering İ gives two units).
// eslint-disable-next-line no-control-regex
const ASCII_ONLY = /^[\u0000-\u007f]*$/u;

interface FoldedText {
  folded: string;
  /** Original offset of each folded unit, one past the end included; absent when offsets are unchanged. */
  origins?: Int32Array;
  /** Whether a folded unit begins one original code point's fold (the end included). */
  boundaries?: Uint8Array;
}

function foldText(text: string, caseSensitive: boolean): FoldedText {
  if (caseSensitive) return { folded: text };
  if (ASCII_ONLY.test(text)) return { folded: text.toLowerCase() };
  const parts: string[] = [];
  const origins: number[] = [];
  const boundaries: number[] = [];
  let offset = 0;
  for (const codePoint of text) {
    const fold = codePoint.toLowerCase();
    parts.push(fold);
    for (let unit = 0; unit < fold.length; unit += 1) {
      origins.push(offset);
      boundaries.push(unit === 0 ? 1 : 0);
    }
    offset += codePoint.length;
  }
  origins.push(offset);
  boundaries.push(1);
  return { folded: parts.join(""), origins: Int32Array.from(origins), boundaries: Uint8Array.from(boundaries) };
}

/**
 * Every occurrence of the query's text in `text`, searched literally from
 * the left, each next one starting after the previous one ends. An empty
 * query finds nothing.
 */
export function findTextOccurrences(text: string, query: TextSearchQuery): TextRange[] {
  const caseSensitive = query.caseSensitive === true;
  const pattern = foldText(query.text, caseSensitive).folded;
  if (pattern.length === 0) return [];
  const { folded, origins, boundaries } = foldText(text, caseSensitive);
  const found: TextRange[] = [];
  let from = 0;
  for (let at = folded.indexOf(pattern, from); at >= 0; at = folded.indexOf(pattern, from)) {
    const end = at + pattern.length;
    if (!origins || !boundaries) {
      found.push({ start: at, end });
      from = end;
    } else if (boundaries[at] === 1 && boundaries[end] === 1) {
      found.push({ start: origins[at], end: origins[end] });
      from = end;
    } else {
      from = at + 1;
    }
  }
  return found;
}

/** How many occurrences `findTextOccurrences` finds. */
export function countTextOccurrences(text: string, query: TextSearchQuery): number {
  return findTextOccurrences(text, query).length;
}

/** True when the query's text, whitespace removed, occurs in `text` with whitespace removed. */
export function containsIgnoringWhitespace(text: string, query: TextSearchQuery): boolean {
  const needle = removeWhitespace(query.text);
  return needle.length > 0 && countTextOccurrences(removeWhitespace(text), { ...query, text: needle }) > 0;
}

/** True when any query occurs in the page text of these items. */
export function pageContainsAnyRequestedMatch(
  items: readonly SourceTextItem[],
  matches: readonly TextSearchQuery[],
): boolean {
  if (items.length === 0) return false;
  const pageText = buildPageTextFromSourceItems(items);
  return matches.some((match) => countTextOccurrences(pageText, match) > 0);
}
