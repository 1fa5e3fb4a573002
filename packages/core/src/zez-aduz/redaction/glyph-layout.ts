// The page-space quad of every glyph a show operation paints, and a coarse
// extent that certainly holds the operation's text when its glyphs cannot
// be placed.

import { codeTakesWordSpacing } from "../fonts/font-text-codec";
import type { ContentStreamOperation } from "../operations/operations";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import type { ContentStreamToken } from "../syntax/token-store";
import { type GeometryState, moveToNextLine } from "./geometry-state";
import { type Matrix, multiplyMatrices, type Quad, transformPoint, translateMatrix } from "./matrix";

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
  /** True when `text` is non-empty and only whitespace. */
  whitespace: boolean;
}

/** The text a glyph's bytes show. */
export type GlyphTextDecoder = (bytes: Uint8Array) => string;

const THOUSANDTHS = 1000;
const PERCENT = 100;
const WHITESPACE_ONLY = /^\s+$/u;
const DEFAULT_ESTIMATE_FONT_SIZE = 12;
const ESTIMATE_DESCENT = -0.3;
const ESTIMATE_ASCENT = 1.1;

function isStringToken(token: ContentStreamToken): boolean {
  return token.kind === "literalString" || token.kind === "hexString";
}

function finiteNumber(token: ContentStreamToken | undefined): number | undefined {
  return token?.kind === "number" && typeof token.value === "number" && Number.isFinite(token.value)
    ? token.value : undefined;
}

/**
 * The line move of the quote operators, with the double quote's spacing
 * operands taken first. False when a double quote lacks its two numbers.
 */
export function applyQuoteLineMove(state: GeometryState, operation: ContentStreamOperation): boolean {
  if (operation.operator === "\"") {
    const wordSpacing = finiteNumber(operation.operands[0]);
    const charSpacing = finiteNumber(operation.operands[1]);
    if (wordSpacing === undefined || charSpacing === undefined) return false;
    state.graphics.wordSpacing = wordSpacing;
    state.graphics.charSpacing = charSpacing;
  }
  if (operation.operator === "'" || operation.operator === "\"") moveToNextLine(state, 0, -state.graphics.leading);
  return true;
}

/**
 * The glyphs of a Tj, TJ, ' or " in painting order, the state advanced past
 * them (the quote operators first move to the next line). Undefined when
 * any glyph cannot be placed: no font metrics, a code without a finite
 * width, a string whose length is not a whole number of codes, or a double
 * quote without its spacing numbers. The state may then have moved; the
 * caller restores the text matrices.
 */
export function layoutShowOperation(state: GeometryState, operation: ContentStreamOperation,
  decodeText: GlyphTextDecoder): GlyphBox[] | undefined {
  if (!applyQuoteLineMove(state, operation)) return undefined;
  const graphics = state.graphics;
  const metrics = graphics.fontMetrics;
  if (!metrics) return undefined;
  const { fontSize, charSpacing, wordSpacing, rise, ctm } = graphics;
  const th = graphics.horizontalScale / PERCENT;
  const glyphSpace: Matrix = [fontSize * th, 0, 0, fontSize, 0, rise];
  const bottom = metrics.descent / THOUSANDTHS;
  const top = metrics.ascent / THOUSANDTHS;
  const glyphs: GlyphBox[] = [];
  for (let operandIndex = 0; operandIndex < operation.operands.length; operandIndex += 1) {
    const operand = operation.operands[operandIndex];
    if (operation.operator === "TJ" && operand.kind === "number") {
      const adjustment = finiteNumber(operand);
      if (adjustment === undefined) return undefined;
      state.textMatrix = translateMatrix(state.textMatrix, -(adjustment / THOUSANDTHS) * fontSize * th, 0);
      continue;
    }
    if (!isStringToken(operand)) continue;
    const bytes = decodePdfContentStringTokenBytes(operand);
    if (!bytes || bytes.length % metrics.bytesPerCode !== 0) return undefined;
    for (let byteStart = 0; byteStart < bytes.length; byteStart += metrics.bytesPerCode) {
      const byteEnd = byteStart + metrics.bytesPerCode;
      const codeBytes = bytes.subarray(byteStart, byteEnd);
      const code = metrics.bytesPerCode === 2 ? (codeBytes[0] << 8) | codeBytes[1] : codeBytes[0];
      const width = metrics.widthOf(code);
      if (width === undefined || !Number.isFinite(width)) return undefined;
      const wordSpace = codeTakesWordSpacing(codeBytes) ? wordSpacing : 0;
      const rendering = multiplyMatrices(ctm, multiplyMatrices(state.textMatrix, glyphSpace));
      const right = width / THOUSANDTHS;
      const text = decodeText(codeBytes);
      glyphs.push({
        operandIndex, byteStart, byteEnd, text,
        quad: [
          transformPoint(rendering, 0, bottom), transformPoint(rendering, right, bottom),
          transformPoint(rendering, right, top), transformPoint(rendering, 0, top),
        ],
        advanceTj: fontSize === 0 ? Number.NaN : width + ((charSpacing + wordSpace) * THOUSANDTHS) / fontSize,
        whitespace: WHITESPACE_ONLY.test(text),
      });
      state.textMatrix = translateMatrix(state.textMatrix, (right * fontSize + charSpacing + wordSpace) * th, 0);
    }
  }
  return glyphs;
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
  return [transformPoint(start, 0, bottom), transformPoint(end, 0, bottom), transformPoint(end, 0, top),
    transformPoint(start, 0, top)];
}
