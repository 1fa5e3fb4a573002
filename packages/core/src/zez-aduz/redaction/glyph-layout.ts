// The page-space quad of every glyph a show operation paints, and a coarse
// extent that certainly holds the operation's text when its glyphs cannot
// be placed.

import type { ContentStreamOperation } from "../operations/operations";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import type { ContentStreamToken } from "../syntax/token-store";
import type { PdfRect } from "./coverage";
import { type GeometryState, moveToNextLine } from "./geometry-state";
import { multiplyMatrices, type Point, type Quad, transformPoint, translateMatrix } from "./matrix";

/** One painted glyph. */
export interface GlyphBox {
  /** The operand (index into the operation's operands) whose string holds the glyph. */
  operandIndex: number;
  /** The glyph's bytes within that string's decoded bytes, from `byteStart` up to `byteEnd`. */
  byteStart: number;
  byteEnd: number;
  text: string;
  quad: Quad;
  /** The full advance, spacing included, in TJ units (thousandths of the font size); NaN for a zero font size. */
  advanceTj: number;
  /** True when `text` is non-empty and only whitespace (as `trim` counts it). */
  whitespace: boolean;
}

/** The text a glyph's bytes show. */
export type GlyphTextDecoder = (bytes: Uint8Array) => string;

const THOUSANDTHS = 1000;
const PERCENT = 100;
// The one-byte code that takes the word spacing.
const SPACE_CODE = 32;
const DEFAULT_ESTIMATE_FONT_SIZE = 12;
const ESTIMATE_DESCENT = -0.3;
const ESTIMATE_ASCENT = 1.1;

function isStringToken(token: ContentStreamToken): boolean {
  return token.kind === "literalString" || token.kind === "hexString";
}

function finiteNumber(token: ContentStreamToken | undefined): number | undefined {
  return token?.kind === "number" && typeof token.value === "number" && Number.isFinite(token.value)
    ? token.value
    : undefined;
}

/**
 * The line move of the quote operators, with the double quote's spacing
 * operands taken first. False when a double quote lacks its two numbers.
 */
export function applyQuoteLineMove(state: GeometryState, operation: ContentStreamOperation): boolean {
  if (operation.operator === '"') {
    const wordSpacing = finiteNumber(operation.operands[0]);
    const charSpacing = finiteNumber(operation.operands[1]);
    if (wordSpacing === undefined || charSpacing === undefined) return false;
    state.graphics.wordSpacing = wordSpacing;
    state.graphics.charSpacing = charSpacing;
  }
  if (operation.operator === "'" || operation.operator === '"') moveToNextLine(state, 0, -state.graphics.leading);
  return true;
}

/** The facts of one placed glyph handed to a glyph visitor. */
interface PlacedGlyph {
  operandIndex: number;
  byteStart: number;
  byteEnd: number;
  /** The operand's decoded bytes. */
  bytes: Uint8Array;
  code: number;
  width: number;
  wordSpace: number;
  /** The rendering matrix's translation for this glyph. */
  x0: number;
  y0: number;
}

/** The glyph-space to page-space frame of one show operation. */
interface GlyphFrame {
  ra: number;
  rb: number;
  rc: number;
  rd: number;
  bottom: number;
  top: number;
  /** Tfs and Tc in force once a quote operator has set its spacing. */
  fontSize: number;
  charSpacing: number;
}

/**
 * Walks the glyphs of a show operation (after a quote operator's line
 * move), handing each to `visit`, and moves the text matrix past them.
 * Every move inside the operation runs along the text-space x axis, so a
 * glyph's rendering matrix is (CTM · text matrix in force) · [Tfs·Th 0 0 Tfs
 * advance Trise]. Undefined when a glyph cannot be placed.
 */
function walkGlyphs(
  state: GeometryState,
  operation: ContentStreamOperation,
  visit: (frame: GlyphFrame, glyph: PlacedGlyph) => void,
): GlyphFrame | undefined {
  if (!applyQuoteLineMove(state, operation)) return undefined;
  const graphics = state.graphics;
  const metrics = graphics.fontMetrics;
  if (!metrics) return undefined;
  const { fontSize, charSpacing, wordSpacing, rise, ctm } = graphics;
  const th = graphics.horizontalScale / PERCENT;
  const [ka, kb, kc, kd, ke, kf] = multiplyMatrices(ctm, state.textMatrix);
  const frame: GlyphFrame = {
    ra: ka * fontSize * th,
    rb: kb * fontSize * th,
    rc: kc * fontSize,
    rd: kd * fontSize,
    bottom: metrics.descent / THOUSANDTHS,
    top: metrics.ascent / THOUSANDTHS,
    fontSize,
    charSpacing,
  };
  let advance = 0;
  // Read once: an operation view may make its operand records again on each read.
  const { operands } = operation;
  for (let operandIndex = 0; operandIndex < operands.length; operandIndex += 1) {
    const operand = operands[operandIndex];
    if (operation.operator === "TJ" && operand.kind === "number") {
      const adjustment = finiteNumber(operand);
      if (adjustment === undefined) return undefined;
      advance += -(adjustment / THOUSANDTHS) * fontSize * th;
      continue;
    }
    if (!isStringToken(operand)) continue;
    const bytes = decodePdfContentStringTokenBytes(operand);
    const { bytesPerCode } = metrics;
    if (!bytes || bytes.length % bytesPerCode !== 0) return undefined;
    for (let byteStart = 0; byteStart < bytes.length; byteStart += bytesPerCode) {
      const code = bytesPerCode === 2 ? (bytes[byteStart] << 8) | bytes[byteStart + 1] : bytes[byteStart];
      const width = metrics.widthOf(code);
      if (width === undefined || !Number.isFinite(width)) return undefined;
      const wordSpace = bytesPerCode === 1 && code === SPACE_CODE ? wordSpacing : 0;
      visit(frame, {
        operandIndex,
        byteStart,
        byteEnd: byteStart + bytesPerCode,
        bytes,
        code,
        width,
        wordSpace,
        x0: ka * advance + kc * rise + ke,
        y0: kb * advance + kd * rise + kf,
      });
      advance += ((width / THOUSANDTHS) * fontSize + charSpacing + wordSpace) * th;
    }
  }
  state.textMatrix = translateMatrix(state.textMatrix, advance, 0);
  return frame;
}

function corner(frame: GlyphFrame, glyph: PlacedGlyph, x: number, y: number): Point {
  return { x: frame.ra * x + frame.rc * y + glyph.x0, y: frame.rb * x + frame.rd * y + glyph.y0 };
}

/**
 * The glyphs of a Tj, TJ, ' or " in painting order, the state advanced past
 * them (the quote operators first move to the next line). Undefined when
 * any glyph cannot be placed: no font metrics, a code without a finite
 * width, a string whose length is not a whole number of codes, or a double
 * quote without its spacing numbers. The state may then have moved; the
 * caller restores the text matrices.
 */
export function layoutShowOperation(
  state: GeometryState,
  operation: ContentStreamOperation,
  decodeText: GlyphTextDecoder,
): GlyphBox[] | undefined {
  const glyphs: GlyphBox[] = [];
  // A code shows the same text each time within one operation.
  const shownByCode = new Map<number, { text: string; whitespace: boolean }>();
  const placed = walkGlyphs(state, operation, (frame, glyph) => {
    let shown = shownByCode.get(glyph.code);
    if (!shown) {
      const text = decodeText(glyph.bytes.subarray(glyph.byteStart, glyph.byteEnd));
      shown = { text, whitespace: text.length > 0 && text.trim() === "" };
      shownByCode.set(glyph.code, shown);
    }
    const right = glyph.width / THOUSANDTHS;
    glyphs[glyphs.length] = {
      operandIndex: glyph.operandIndex,
      byteStart: glyph.byteStart,
      byteEnd: glyph.byteEnd,
      text: shown.text,
      quad: [
        corner(frame, glyph, 0, frame.bottom),
        corner(frame, glyph, right, frame.bottom),
        corner(frame, glyph, right, frame.top),
        corner(frame, glyph, 0, frame.top),
      ],
      advanceTj:
        frame.fontSize === 0
          ? Number.NaN
          : glyph.width + ((frame.charSpacing + glyph.wordSpace) * THOUSANDTHS) / frame.fontSize,
      whitespace: shown.whitespace,
    };
  });
  return placed ? glyphs : undefined;
}

/**
 * What `layoutShowOperation` would place, measured without building the
 * glyphs: the smallest rectangle holding every glyph quad (left above right
 * when the operation paints none). Moves the state the same way; undefined
 * when a glyph cannot be placed.
 */
export function measureShowOperation(state: GeometryState, operation: ContentStreamOperation): PdfRect | undefined {
  const bounds: PdfRect = { left: Infinity, bottom: Infinity, right: -Infinity, top: -Infinity };
  const placed = walkGlyphs(state, operation, ({ ra, rb, rc, rd, bottom, top }, glyph) => {
    const right = glyph.width / THOUSANDTHS;
    const alongX = ra * right;
    const alongY = rb * right;
    bounds.left = Math.min(bounds.left, glyph.x0 + Math.min(0, alongX) + Math.min(rc * bottom, rc * top));
    bounds.right = Math.max(bounds.right, glyph.x0 + Math.max(0, alongX) + Math.max(rc * bottom, rc * top));
    bounds.bottom = Math.min(bounds.bottom, glyph.y0 + Math.min(0, alongY) + Math.min(rd * bottom, rd * top));
    bounds.top = Math.max(bounds.top, glyph.y0 + Math.max(0, alongY) + Math.max(rd * bottom, rd * top));
  });
  return placed ? bounds : undefined;
}

/**
 * One quad that holds whatever the operation paints, for text whose glyphs
 * cannot be placed: from the current text position (or, right after other
 * estimated operations with nothing placed or moved between, from where
 * that run began, since their real advances may be shorter than their
 * estimates), pulled back by the TJ numbers that move left, to the text
 * matrix moved by a generous
 * advance (every byte a full em of the font's /FontMatrix scale plus
 * spacing, and every TJ number's move), from -0.3 to 1.1 of that em around
 * the rise. The text matrix is left at the moved position. The caller has
 * already made a quote operator's line move.
 */
export function estimateShowExtent(state: GeometryState, operation: ContentStreamOperation): Quad {
  const { fontSize, charSpacing, wordSpacing, rise, ctm, horizontalScale } = state.graphics;
  const em = (fontSize === 0 ? DEFAULT_ESTIMATE_FONT_SIZE : Math.abs(fontSize)) * (state.graphics.emScale ?? 1);
  let byteCount = 0;
  let backward = 0;
  let forward = 0;
  for (const operand of operation.operands) {
    if (isStringToken(operand)) byteCount += decodePdfContentStringTokenBytes(operand)?.length ?? 0;
    const number = operation.operator === "TJ" ? finiteNumber(operand) : undefined;
    // A positive TJ number moves the next glyph left, a negative one right.
    if (number !== undefined && number > 0) backward += (number / THOUSANDTHS) * em;
    if (number !== undefined && number < 0) forward -= (number / THOUSANDTHS) * em;
  }
  const scale = horizontalScale / PERCENT;
  const advance = (byteCount * (em + Math.abs(charSpacing) + Math.abs(wordSpacing)) + forward) * scale;
  const moved = translateMatrix(state.textMatrix, advance, 0);
  const runStart = state.estimateRun?.end === state.textMatrix ? state.estimateRun.start : state.textMatrix;
  state.estimateRun = { start: runStart, end: moved };
  const start = multiplyMatrices(ctm, translateMatrix(runStart, -backward * scale, 0));
  const end = multiplyMatrices(ctm, moved);
  const bottom = ESTIMATE_DESCENT * em + rise;
  const top = ESTIMATE_ASCENT * em + rise;
  state.textMatrix = moved;
  return [
    transformPoint(start, 0, bottom),
    transformPoint(end, 0, bottom),
    transformPoint(end, 0, top),
    transformPoint(start, 0, top),
  ];
}
