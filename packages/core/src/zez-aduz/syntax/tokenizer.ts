// Content-stream tokenizer. One forward pass over the Latin-1 source text;
// tokens keep their offsets so callers can splice exact slices of the
// stream and leave every other byte as it was.

import {
  CHAR_BACKSLASH, CHAR_CARRIAGE_RETURN, CHAR_GREATER_THAN, CHAR_LEFT_BRACE, CHAR_LEFT_BRACKET,
  CHAR_LEFT_PAREN, CHAR_LESS_THAN, CHAR_LINE_FEED, CHAR_MINUS, CHAR_PERCENT, CHAR_PERIOD, CHAR_PLUS,
  CHAR_RIGHT_BRACE, CHAR_RIGHT_BRACKET, CHAR_RIGHT_PAREN, CHAR_SLASH, isDecimalDigit, isPdfRegular,
  isPdfWhitespace,
} from "./char-classes";
import { toContentSource } from "./latin1";

export type ContentStreamTokenKind =
  | "name" | "literalString" | "hexString" | "dictStart" | "dictEnd" | "arrayStart" | "arrayEnd"
  | "word" | "number" | "inlineImageData";

/**
 * One lexical token. `raw` is always `source.slice(start, end)`. `value` is
 * the name as written (no #xx decoding), the body of a string, the parsed
 * number, or the raw text of a word or inline image data; delimiter tokens
 * have none.
 */
export interface ContentStreamToken {
  kind: ContentStreamTokenKind;
  raw: string;
  value?: string | number;
  start: number;
  end: number;
}

const INLINE_IMAGE_DATA_WORD = "ID";
const INLINE_IMAGE_END_WORD = "EI";

// Operators, short numbers, names and delimiters repeat all through a
// stream. Sharing one string per short spelling keeps millions of tiny
// copies out of the young generation, which otherwise dominates the time.
const INTERNED_MAX_LENGTH = 3;
// Bounds the table for streams of random bytes; common spellings come first.
const INTERNED_CAPACITY = 4096;
const BITS_PER_CHAR = 8;
const internedSlices = new Map<number, string>();

function sliceSource(source: string, start: number, end: number): string {
  const length = end - start;
  if (length > INTERNED_MAX_LENGTH) return source.slice(start, end);
  let key = length;
  for (let index = start; index < end; index += 1) {
    const code = source.charCodeAt(index);
    if (code > 0xff) return source.slice(start, end);
    key = key * (1 << BITS_PER_CHAR) + code;
  }
  let text = internedSlices.get(key);
  if (text === undefined) {
    text = source.slice(start, end);
    if (internedSlices.size < INTERNED_CAPACITY) internedSlices.set(key, text);
  }
  return text;
}

function makeToken(kind: ContentStreamTokenKind, source: string, start: number, end: number,
  value?: string | number): ContentStreamToken {
  const raw = sliceSource(source, start, end);
  if (value === undefined) return { kind, raw, start, end };
  return { kind, raw, value, start, end };
}

function stringBody(raw: string): string {
  return raw.length < 2 ? "" : raw.slice(1, -1);
}

/**
 * A number is an optional sign followed by digits with an optional fraction
 * ("4." included, as ISO 32000-1 7.3.3 allows) or by a point and digits.
 * Exponents are not PDF syntax, so "1e3" stays a word.
 */
export function isPdfNumberText(source: string, start: number, end: number): boolean {
  let index = start;
  const first = source.charCodeAt(index);
  if (first === CHAR_PLUS || first === CHAR_MINUS) index += 1;
  let digits = 0;
  while (index < end && isDecimalDigit(source.charCodeAt(index))) { index += 1; digits += 1; }
  if (index < end && source.charCodeAt(index) === CHAR_PERIOD) {
    index += 1;
    while (index < end && isDecimalDigit(source.charCodeAt(index))) { index += 1; digits += 1; }
  }
  return index === end && digits > 0;
}

function skipComment(source: string, position: number): number {
  let index = position + 1;
  while (index < source.length) {
    const code = source.charCodeAt(index);
    if (code === CHAR_LINE_FEED || code === CHAR_CARRIAGE_RETURN) break;
    index += 1;
  }
  return index;
}

function scanRegularRun(source: string, position: number): number {
  let index = position;
  while (index < source.length && isPdfRegular(source.charCodeAt(index))) index += 1;
  return index;
}

function scanLiteralString(source: string, position: number): number {
  let depth = 1;
  let index = position + 1;
  while (index < source.length) {
    const code = source.charCodeAt(index);
    if (code === CHAR_BACKSLASH) index += 2;
    else {
      index += 1;
      if (code === CHAR_LEFT_PAREN) depth += 1;
      else if (code === CHAR_RIGHT_PAREN && --depth === 0) return index;
    }
  }
  return source.length;
}

function scanHexString(source: string, position: number): number {
  const close = source.indexOf(">", position + 1);
  return close < 0 ? source.length : close + 1;
}

function endsInlineImage(source: string, index: number): boolean {
  const after = index + INLINE_IMAGE_END_WORD.length;
  return after >= source.length || !isPdfRegular(source.charCodeAt(after));
}

/**
 * Finds the "EI" that closes inline image data starting at `dataStart`: at
 * the very start of the data or after whitespace, and followed by the end,
 * whitespace or a delimiter. `state.noEiAfter` remembers where a search came
 * up empty, so a stream full of stray "ID" words stays one linear pass.
 */
function findInlineImageEnd(source: string, dataStart: number, state: { noEiAfter: number }): number {
  if (source.startsWith(INLINE_IMAGE_END_WORD, dataStart) && endsInlineImage(source, dataStart)) return dataStart;
  if (dataStart >= state.noEiAfter) return -1;
  let from = dataStart + 1;
  for (;;) {
    const index = source.indexOf(INLINE_IMAGE_END_WORD, from);
    if (index < 0) { state.noEiAfter = dataStart; return -1; }
    if (isPdfWhitespace(source.charCodeAt(index - 1)) && endsInlineImage(source, index)) return index;
    from = index + 1;
  }
}

/**
 * Emits the inline image data after an "ID" word ending at `idEnd` and the
 * closing "EI"; answers the offset to resume at, or -1 when no EI closes the
 * data. Exactly one whitespace character after ID separates it from the
 * data (ISO 32000-1 8.9.7), so data that starts with a NUL or space byte
 * keeps that byte.
 */
function readInlineImage(source: string, idEnd: number, tokens: ContentStreamToken[],
  state: { noEiAfter: number }): number {
  const dataStart = idEnd < source.length && isPdfWhitespace(source.charCodeAt(idEnd)) ? idEnd + 1 : idEnd;
  const eiStart = findInlineImageEnd(source, dataStart, state);
  if (eiStart < 0) return -1;
  if (eiStart > dataStart) {
    const raw = source.slice(dataStart, eiStart);
    tokens.push({ kind: "inlineImageData", raw, value: raw, start: dataStart, end: eiStart });
  }
  const eiEnd = eiStart + INLINE_IMAGE_END_WORD.length;
  tokens.push(makeToken("word", source, eiStart, eiEnd, INLINE_IMAGE_END_WORD));
  return eiEnd;
}

function readBareToken(source: string, position: number, tokens: ContentStreamToken[],
  state: { noEiAfter: number }): number {
  const end = scanRegularRun(source, position);
  if (isPdfNumberText(source, position, end)) {
    const raw = sliceSource(source, position, end);
    tokens.push({ kind: "number", raw, value: Number(raw), start: position, end });
    return end;
  }
  const raw = sliceSource(source, position, end);
  tokens.push({ kind: "word", raw, value: raw, start: position, end });
  if (raw !== INLINE_IMAGE_DATA_WORD) return end;
  const resume = readInlineImage(source, end, tokens, state);
  return resume < 0 ? end : resume;
}

/**
 * Splits a content stream into tokens. `input` is the decoded stream as
 * bytes (read as Latin-1) or as source text. Never fails: unclosed strings
 * run to the end, stray ")", ">", "{" and "}" are skipped, and an inline
 * image without a closing EI becomes ordinary tokens.
 */
export function tokenizeContentStream(input: Uint8Array | string): ContentStreamToken[] {
  const source = toContentSource(input);
  const tokens: ContentStreamToken[] = [];
  const state = { noEiAfter: Number.POSITIVE_INFINITY };
  const length = source.length;
  let position = 0;
  while (position < length) {
    const code = source.charCodeAt(position);
    if (isPdfWhitespace(code)) { position += 1; continue; }
    switch (code) {
      case CHAR_PERCENT:
        position = skipComment(source, position);
        break;
      case CHAR_SLASH: {
        const end = scanRegularRun(source, position + 1);
        tokens.push(makeToken("name", source, position, end, sliceSource(source, position + 1, end)));
        position = end;
        break;
      }
      case CHAR_LEFT_PAREN: {
        const end = scanLiteralString(source, position);
        const raw = source.slice(position, end);
        tokens.push({ kind: "literalString", raw, value: stringBody(raw), start: position, end });
        position = end;
        break;
      }
      case CHAR_LESS_THAN:
        if (source.charCodeAt(position + 1) === CHAR_LESS_THAN) {
          tokens.push(makeToken("dictStart", source, position, position + 2));
          position += 2;
        } else {
          const end = scanHexString(source, position);
          const raw = source.slice(position, end);
          tokens.push({ kind: "hexString", raw, value: stringBody(raw), start: position, end });
          position = end;
        }
        break;
      case CHAR_GREATER_THAN:
        if (source.charCodeAt(position + 1) === CHAR_GREATER_THAN) {
          tokens.push(makeToken("dictEnd", source, position, position + 2));
          position += 2;
        } else position += 1;
        break;
      case CHAR_LEFT_BRACKET:
        tokens.push(makeToken("arrayStart", source, position, position + 1));
        position += 1;
        break;
      case CHAR_RIGHT_BRACKET:
        tokens.push(makeToken("arrayEnd", source, position, position + 1));
        position += 1;
        break;
      case CHAR_RIGHT_PAREN:
      case CHAR_LEFT_BRACE:
      case CHAR_RIGHT_BRACE:
        position += 1;
        break;
      default:
        position = readBareToken(source, position, tokens, state);
    }
  }
  return tokens;
}
