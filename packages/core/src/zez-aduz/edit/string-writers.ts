// Writers of string operands, and the encoding of replacement text into the
// codes of the font in force (its codec, or Latin-1 without one).

import { PdfEngineError } from "../contracts/engine-error";
import type { FontTextCodec } from "../fonts/font-text-codec";

const BACKSLASH = 0x5c;
const LEFT_PAREN = 0x28;
const RIGHT_PAREN = 0x29;
const FIRST_PRINTABLE = 0x20;
const LAST_PRINTABLE = 0x7e;
const LATIN1_LIMIT = 0xff;
const OCTAL_DIGITS = 3;

// Control bytes with a named escape (ISO 32000-1 Table 3).
const NAMED_ESCAPES: ReadonlyMap<number, string> = new Map([
  [0x0a, "\\n"],
  [0x0d, "\\r"],
  [0x09, "\\t"],
  [0x08, "\\b"],
  [0x0c, "\\f"],
]);

/** A literal string operand: backslash and parentheses escaped, control bytes named, others octal. */
export function writePdfLiteralString(bytes: Uint8Array): string {
  let body = "";
  for (const byte of bytes) {
    if (byte === BACKSLASH || byte === LEFT_PAREN || byte === RIGHT_PAREN) body += `\\${String.fromCharCode(byte)}`;
    else if (NAMED_ESCAPES.has(byte)) body += NAMED_ESCAPES.get(byte);
    else if (byte >= FIRST_PRINTABLE && byte <= LAST_PRINTABLE) body += String.fromCharCode(byte);
    else body += `\\${byte.toString(8).padStart(OCTAL_DIGITS, "0")}`;
  }
  return `(${body})`;
}

/** A hex string operand: the bytes in uppercase hex between angle brackets. */
export function writePdfHexString(bytes: Uint8Array): string {
  let body = "";
  for (const byte of bytes) body += byte.toString(16).toUpperCase().padStart(2, "0");
  return `<${body}>`;
}

export type StringOperandKind = "literalString" | "hexString";

/** A string operand of the given kind. */
export function writePdfStringOperand(kind: StringOperandKind, bytes: Uint8Array): string {
  return kind === "hexString" ? writePdfHexString(bytes) : writePdfLiteralString(bytes);
}

/** Latin-1 bytes of text; throws the Latin-1 sentence naming the first code unit above 255. */
export function encodeLatin1Replacement(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit > LATIN1_LIMIT) {
      throw new PdfEngineError(
        "zez-aduz text rewrite can only encode Latin-1 stream replacements right now; encountered U+" +
          `${unit.toString(16).toUpperCase().padStart(4, "0")}.`,
      );
    }
    bytes[index] = unit;
  }
  return bytes;
}

/**
 * The bytes that show `text` in the font in force. With a codec, its
 * encoding; a failure throws the sentence for `operator` (the codec's
 * explanation when it gives one). Without a codec, Latin-1.
 */
export function encodeReplacementText(text: string, codec: FontTextCodec | undefined, operator: string): Uint8Array {
  if (!codec) return encodeLatin1Replacement(text);
  const bytes = codec.encodeText(text);
  if (bytes) return bytes;
  const explanation = codec.explainEncodingFailure(text);
  if (operator === "TJ") {
    throw new PdfEngineError(
      explanation
        ? `zez-aduz text rewrite could not encode replacement text for TJ: ${explanation}.`
        : "zez-aduz text rewrite could not encode replacement text for the active TJ font map.",
    );
  }
  throw new PdfEngineError(
    explanation
      ? `zez-aduz text rewrite could not encode replacement text for ${operator}: ${explanation}.`
      : `zez-aduz text rewrite could not encode replacement text for ${operator} using the active font map.`,
  );
}
