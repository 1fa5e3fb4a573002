// Content-stream tokenizer. One forward pass over the stream's character
// codes into a token store; tokens keep their offsets so callers can splice
// exact slices of the stream and leave every other byte as it was. Bytes
// are scanned as they are, without first being made into text.

import {
  CHAR_BACKSLASH,
  CHAR_CARRIAGE_RETURN,
  CHAR_GREATER_THAN,
  CHAR_LEFT_BRACE,
  CHAR_LEFT_BRACKET,
  CHAR_LEFT_PAREN,
  CHAR_LESS_THAN,
  CHAR_LINE_FEED,
  CHAR_MINUS,
  CHAR_PERCENT,
  CHAR_PERIOD,
  CHAR_PLUS,
  CHAR_RIGHT_BRACE,
  CHAR_RIGHT_BRACKET,
  CHAR_RIGHT_PAREN,
  CHAR_SLASH,
  isPdfRegular,
  isPdfWhitespace,
} from "./char-classes";
import { NOT_AN_OPERATOR, operatorCodeAt, operatorCodeIn } from "./operators";
import {
  charCodesText,
  type ContentCharCodes,
  type ContentStreamToken,
  ContentStreamTokenStore,
  ContentStreamTokenStoreBuilder,
  KIND_ARRAY_END,
  KIND_ARRAY_START,
  KIND_DICT_END,
  KIND_DICT_START,
  KIND_HEX_STRING,
  KIND_INLINE_IMAGE_DATA,
  KIND_LITERAL_STRING,
  KIND_NAME,
  KIND_NUMBER,
  KIND_OPERATOR,
  KIND_WORD,
} from "./token-store";

export type { ContentStreamToken, ContentStreamTokenKind } from "./token-store";
export { ContentStreamTokenStore } from "./token-store";

const CHAR_E = 0x45;
const CHAR_I = 0x49;
const INLINE_IMAGE_END_LENGTH = 2;
const ID_OPERATOR = operatorCodeAt("ID", 0, 2);
const EI_OPERATOR = operatorCodeAt("EI", 0, 2);
const BYTE_LIMIT = 0xff;

/**
 * The character codes of a source text: one byte each when every
 * character is below 256, as it is for text read from bytes, else 16 bits.
 */
function textCodes(text: string): ContentCharCodes {
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (code > BYTE_LIMIT) {
      const wide = new Uint16Array(text.length);
      for (let at = 0; at < text.length; at += 1) wide[at] = text.charCodeAt(at);
      return wide;
    }
    bytes[index] = code;
  }
  return bytes;
}

// Up to 15 digits the digits form an exact integer below 2^53 and 10^k is
// exact too, so one division rounds exactly as Number() reading the text.
const EXACT_DIGITS = 15;
const POWERS_OF_TEN = Array.from({ length: EXACT_DIGITS + 1 }, (_, power) => 10 ** power);
const CHAR_DIGIT_ZERO = 0x30;
const DECIMAL_DIGITS = 10;

function skipComment(codes: ContentCharCodes, position: number): number {
  let index = position + 1;
  while (index < codes.length) {
    const code = codes[index];
    if (code === CHAR_LINE_FEED || code === CHAR_CARRIAGE_RETURN) break;
    index += 1;
  }
  return index;
}

function scanRegularRun(codes: ContentCharCodes, position: number): number {
  let index = position;
  while (index < codes.length && isPdfRegular(codes[index])) index += 1;
  return index;
}

function scanLiteralString(codes: ContentCharCodes, position: number): number {
  let depth = 1;
  let index = position + 1;
  while (index < codes.length) {
    const code = codes[index];
    if (code === CHAR_BACKSLASH) index += 2;
    else {
      index += 1;
      if (code === CHAR_LEFT_PAREN) depth += 1;
      else if (code === CHAR_RIGHT_PAREN && --depth === 0) return index;
    }
  }
  return codes.length;
}

function scanHexString(codes: ContentCharCodes, position: number): number {
  const close = codes.indexOf(CHAR_GREATER_THAN, position + 1);
  return close < 0 ? codes.length : close + 1;
}

function isInlineImageEndAt(codes: ContentCharCodes, index: number): boolean {
  return codes[index] === CHAR_E && codes[index + 1] === CHAR_I;
}

function endsInlineImage(codes: ContentCharCodes, index: number): boolean {
  const after = index + INLINE_IMAGE_END_LENGTH;
  return after >= codes.length || !isPdfRegular(codes[after]);
}

/**
 * Finds the "EI" that closes inline image data starting at `dataStart`: at
 * the very start of the data or after whitespace, and followed by the end,
 * whitespace or a delimiter. `state.noEiAfter` remembers where a search came
 * up empty, so a stream full of stray "ID" words stays one linear pass.
 */
function findInlineImageEnd(codes: ContentCharCodes, dataStart: number, state: { noEiAfter: number }): number {
  if (isInlineImageEndAt(codes, dataStart) && endsInlineImage(codes, dataStart)) return dataStart;
  if (dataStart >= state.noEiAfter) return -1;
  let from = dataStart + 1;
  for (;;) {
    const index = codes.indexOf(CHAR_E, from);
    if (index < 0 || index + 1 >= codes.length) {
      state.noEiAfter = dataStart;
      return -1;
    }
    if (codes[index + 1] === CHAR_I && isPdfWhitespace(codes[index - 1]) && endsInlineImage(codes, index)) return index;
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
function readInlineImage(
  codes: ContentCharCodes,
  idEnd: number,
  tokens: ContentStreamTokenStoreBuilder,
  state: { noEiAfter: number },
): number {
  const dataStart = idEnd < codes.length && isPdfWhitespace(codes[idEnd]) ? idEnd + 1 : idEnd;
  const eiStart = findInlineImageEnd(codes, dataStart, state);
  if (eiStart < 0) return -1;
  if (eiStart > dataStart) tokens.push(KIND_INLINE_IMAGE_DATA, dataStart, eiStart);
  const eiEnd = eiStart + INLINE_IMAGE_END_LENGTH;
  tokens.push(KIND_OPERATOR, eiStart, eiEnd, EI_OPERATOR);
  return eiEnd;
}

/**
 * Reads the bare token at `position` (a regular character): a number, an
 * operator (with the inline image data after "ID") or another word, and
 * answers the offset after it. One pass reads the run and its number: an
 * optional sign followed by digits with an optional fraction ("4."
 * included, as ISO 32000-1 7.3.3 allows) or by a point and digits.
 * Exponents are not PDF syntax, so "1e3" is a word.
 */
function readBareToken(
  codes: ContentCharCodes,
  position: number,
  tokens: ContentStreamTokenStoreBuilder,
  state: { noEiAfter: number },
): number {
  const length = codes.length;
  let index = position;
  const first = codes[index];
  const negative = first === CHAR_MINUS;
  if (negative || first === CHAR_PLUS) index += 1;
  let mantissa = 0;
  let digits = 0;
  let fraction = -1;
  let numeric = true;
  for (; index < length; index += 1) {
    const code = codes[index];
    const digit = code - CHAR_DIGIT_ZERO;
    if (digit >= 0 && digit < DECIMAL_DIGITS) {
      mantissa = mantissa * DECIMAL_DIGITS + digit;
      digits += 1;
      if (fraction >= 0) fraction += 1;
    } else if (code === CHAR_PERIOD && fraction < 0) fraction = 0;
    else {
      if (isPdfRegular(code)) numeric = false;
      break;
    }
  }
  if (numeric && digits > 0) {
    let value: number;
    if (digits > EXACT_DIGITS) value = Number(charCodesText(codes.subarray(position, index)));
    else {
      const magnitude = fraction > 0 ? mantissa / POWERS_OF_TEN[fraction] : mantissa;
      value = negative ? -magnitude : magnitude;
    }
    tokens.push(KIND_NUMBER, position, index, value);
    return index;
  }
  const end = numeric ? index : scanRegularRun(codes, index);
  const operator = operatorCodeIn(codes, position, end);
  if (operator === NOT_AN_OPERATOR) {
    tokens.push(KIND_WORD, position, end);
    return end;
  }
  tokens.push(KIND_OPERATOR, position, end, operator);
  if (operator !== ID_OPERATOR) return end;
  const resume = readInlineImage(codes, end, tokens, state);
  return resume < 0 ? end : resume;
}

/**
 * Splits a content stream into a token store. `input` is the decoded stream
 * as bytes (read as Latin-1; the store keeps them, so they must not change
 * afterwards) or as source text. Never fails: unclosed strings run to the
 * end, stray ")", ">", "{" and "}" are skipped, and an inline image without
 * a closing EI becomes ordinary tokens.
 */
export function tokenizeContentStreamToStore(input: Uint8Array | string): ContentStreamTokenStore {
  const text = typeof input === "string" ? input : undefined;
  const codes = text === undefined ? (input as Uint8Array) : textCodes(text);
  const tokens = new ContentStreamTokenStoreBuilder(codes, text);
  const state = { noEiAfter: Number.POSITIVE_INFINITY };
  const length = codes.length;
  let position = 0;
  while (position < length) {
    const code = codes[position];
    if (isPdfWhitespace(code)) {
      position += 1;
      continue;
    }
    switch (code) {
      case CHAR_PERCENT:
        position = skipComment(codes, position);
        break;
      case CHAR_SLASH: {
        const end = scanRegularRun(codes, position + 1);
        tokens.push(KIND_NAME, position, end);
        position = end;
        break;
      }
      case CHAR_LEFT_PAREN: {
        const end = scanLiteralString(codes, position);
        tokens.push(KIND_LITERAL_STRING, position, end);
        position = end;
        break;
      }
      case CHAR_LESS_THAN:
        if (codes[position + 1] === CHAR_LESS_THAN) {
          tokens.push(KIND_DICT_START, position, position + 2);
          position += 2;
        } else {
          const end = scanHexString(codes, position);
          tokens.push(KIND_HEX_STRING, position, end);
          position = end;
        }
        break;
      case CHAR_GREATER_THAN:
        if (codes[position + 1] === CHAR_GREATER_THAN) {
          tokens.push(KIND_DICT_END, position, position + 2);
          position += 2;
        } else position += 1;
        break;
      case CHAR_LEFT_BRACKET:
        tokens.push(KIND_ARRAY_START, position, position + 1);
        position += 1;
        break;
      case CHAR_RIGHT_BRACKET:
        tokens.push(KIND_ARRAY_END, position, position + 1);
        position += 1;
        break;
      case CHAR_RIGHT_PAREN:
      case CHAR_LEFT_BRACE:
      case CHAR_RIGHT_BRACE:
        position += 1;
        break;
      default:
        position = readBareToken(codes, position, tokens, state);
    }
  }
  return tokens.finish();
}

/**
 * The tokens of a content stream as plain records, in source order (see
 * `tokenizeContentStreamToStore` for the rules). Callers that walk large
 * streams read the store instead.
 */
export function tokenizeContentStream(input: Uint8Array | string): ContentStreamToken[] {
  return tokenizeContentStreamToStore(input).toTokens();
}
