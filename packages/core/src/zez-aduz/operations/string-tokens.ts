// Bytes of string operands, and the text a show operation displays when no
// font codec is at hand (each byte read as Latin-1).

import {
  CHAR_BACKSLASH,
  CHAR_CARRIAGE_RETURN,
  CHAR_DIGIT_SEVEN,
  CHAR_DIGIT_ZERO,
  CHAR_LINE_FEED,
  isPdfWhitespace,
} from "../syntax/char-classes";
import { latin1BytesToString } from "../syntax/latin1";
import type { ContentStreamOperation } from "./operations";
import type { ContentStreamToken } from "../syntax/tokenizer";

const MAX_OCTAL_DIGITS = 3;
const BYTE_MODULUS = 256;
const OCTAL_RADIX = 8;
const HEX_RADIX = 16;

// Escapes of ISO 32000-1 Table 3 that stand for one control byte.
const NAMED_ESCAPES: Readonly<Record<string, number>> = {
  n: 0x0a,
  r: 0x0d,
  t: 0x09,
  b: 0x08,
  f: 0x0c,
};

function isOctalDigit(code: number): boolean {
  return code >= CHAR_DIGIT_ZERO && code <= CHAR_DIGIT_SEVEN;
}

/** Decoded bytes written in place: a string's bytes are never more than its body's characters. */
interface ByteWriter {
  bytes: Uint8Array;
  length: number;
}

/** Reads an escape after the backslash at `index`; writes its byte (if any) and answers the next index. */
function readEscape(body: string, index: number, out: ByteWriter): number {
  const next = index + 1;
  if (next >= body.length) {
    out.bytes[out.length++] = CHAR_BACKSLASH;
    return next;
  }
  const code = body.charCodeAt(next);
  if (isOctalDigit(code)) {
    let value = 0;
    let cursor = next;
    while (cursor < body.length && cursor < next + MAX_OCTAL_DIGITS && isOctalDigit(body.charCodeAt(cursor))) {
      value = value * OCTAL_RADIX + (body.charCodeAt(cursor) - CHAR_DIGIT_ZERO);
      cursor += 1;
    }
    out.bytes[out.length++] = value % BYTE_MODULUS;
    return cursor;
  }
  // A backslash before an end of line continues the string on the next
  // line; CR LF is one end of line, so both bytes go.
  if (code === CHAR_CARRIAGE_RETURN) {
    return body.charCodeAt(next + 1) === CHAR_LINE_FEED ? next + 2 : next + 1;
  }
  if (code === CHAR_LINE_FEED) return next + 1;
  const named = NAMED_ESCAPES[body[next]];
  out.bytes[out.length++] = named ?? code;
  return next + 1;
}

// Written without array pushes: the PDF.js legacy build replaces
// Array.prototype.push with a slower one, and every show operand comes here.
function decodeLiteralBody(body: string): Uint8Array {
  const out: ByteWriter = { bytes: new Uint8Array(body.length), length: 0 };
  let index = 0;
  while (index < body.length) {
    const code = body.charCodeAt(index);
    if (code === CHAR_BACKSLASH) index = readEscape(body, index, out);
    else {
      out.bytes[out.length++] = code;
      index += 1;
    }
  }
  return out.length === body.length ? out.bytes : out.bytes.slice(0, out.length);
}

function decodeHexBody(body: string): Uint8Array {
  let digits = "";
  for (let index = 0; index < body.length; index += 1) {
    if (!isPdfWhitespace(body.charCodeAt(index))) digits += body[index];
  }
  if (digits.length % 2 === 1) digits += "0";
  const bytes = new Uint8Array(digits.length / 2);
  for (let index = 0; index < bytes.length; index += 1) {
    const value = parseInt(digits.slice(index * 2, index * 2 + 2), HEX_RADIX);
    bytes[index] = Number.isNaN(value) ? 0 : value;
  }
  return bytes;
}

/**
 * The bytes of a "literalString" or "hexString" token (escapes resolved,
 * hex pairs read); null for any other kind.
 */
export function decodePdfContentStringTokenBytes(token: ContentStreamToken): Uint8Array | null {
  const body = typeof token.value === "string" ? token.value : "";
  if (token.kind === "literalString") return decodeLiteralBody(body);
  if (token.kind === "hexString") return decodeHexBody(body);
  return null;
}

/** The bytes of a string token read as Latin-1 text; null for any other kind. */
export function decodePdfContentStringToken(token: ContentStreamToken): string | null {
  const bytes = decodePdfContentStringTokenBytes(token);
  return bytes === null ? null : latin1BytesToString(bytes);
}

function lastOperandText(operation: ContentStreamOperation): string {
  const last = operation.operands[operation.operands.length - 1];
  return (last && decodePdfContentStringToken(last)) ?? "";
}

/**
 * The text a show operation displays, byte by byte as Latin-1: Tj, ' and "
 * show their last operand; TJ the concatenation of its strings. Null for an
 * operator that shows no text; "" when the operand is missing or not a string.
 */
export function extractTextShownByOperation(operation: ContentStreamOperation): string | null {
  switch (operation.operator) {
    case "Tj":
    case "'":
    case '"':
      return lastOperandText(operation);
    case "TJ": {
      let text = "";
      for (const operand of operation.operands) text += decodePdfContentStringToken(operand) ?? "";
      return text;
    }
    default:
      return null;
  }
}
