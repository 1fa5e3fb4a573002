// Byte values and character classes of content-stream syntax (ISO 32000-1,
// 7.2.2). Lookup tables instead of regular expressions keep the tokenizer's
// inner loop to one array read per character.

export const CHAR_NUL = 0x00;
export const CHAR_TAB = 0x09;
export const CHAR_LINE_FEED = 0x0a;
export const CHAR_FORM_FEED = 0x0c;
export const CHAR_CARRIAGE_RETURN = 0x0d;
export const CHAR_SPACE = 0x20;
export const CHAR_PERCENT = 0x25;
export const CHAR_LEFT_PAREN = 0x28;
export const CHAR_RIGHT_PAREN = 0x29;
export const CHAR_PLUS = 0x2b;
export const CHAR_MINUS = 0x2d;
export const CHAR_PERIOD = 0x2e;
export const CHAR_SLASH = 0x2f;
export const CHAR_DIGIT_ZERO = 0x30;
export const CHAR_DIGIT_SEVEN = 0x37;
export const CHAR_DIGIT_NINE = 0x39;
export const CHAR_LESS_THAN = 0x3c;
export const CHAR_GREATER_THAN = 0x3e;
export const CHAR_LEFT_BRACKET = 0x5b;
export const CHAR_BACKSLASH = 0x5c;
export const CHAR_RIGHT_BRACKET = 0x5d;
export const CHAR_LEFT_BRACE = 0x7b;
export const CHAR_RIGHT_BRACE = 0x7d;

const CLASS_REGULAR = 0;
const CLASS_WHITESPACE = 1;
const CLASS_DELIMITER = 2;
const BYTE_VALUES = 256;

const CHARACTER_CLASS = new Uint8Array(BYTE_VALUES);
for (const code of [CHAR_SPACE, CHAR_LINE_FEED, CHAR_CARRIAGE_RETURN, CHAR_TAB, CHAR_FORM_FEED, CHAR_NUL]) {
  CHARACTER_CLASS[code] = CLASS_WHITESPACE;
}
for (const code of [
  CHAR_LEFT_PAREN,
  CHAR_RIGHT_PAREN,
  CHAR_LESS_THAN,
  CHAR_GREATER_THAN,
  CHAR_LEFT_BRACKET,
  CHAR_RIGHT_BRACKET,
  CHAR_LEFT_BRACE,
  CHAR_RIGHT_BRACE,
  CHAR_SLASH,
  CHAR_PERCENT,
]) {
  CHARACTER_CLASS[code] = CLASS_DELIMITER;
}

/** True for space, LF, CR, tab, form feed and NUL. */
export function isPdfWhitespace(code: number): boolean {
  return code < BYTE_VALUES && CHARACTER_CLASS[code] === CLASS_WHITESPACE;
}

/** True for ( ) < > [ ] { } / %. */
export function isPdfDelimiter(code: number): boolean {
  return code < BYTE_VALUES && CHARACTER_CLASS[code] === CLASS_DELIMITER;
}

/** True for characters that may continue a bare token or a name. */
export function isPdfRegular(code: number): boolean {
  return code >= BYTE_VALUES || CHARACTER_CLASS[code] === CLASS_REGULAR;
}

/** True for 0-9. */
export function isDecimalDigit(code: number): boolean {
  return code >= CHAR_DIGIT_ZERO && code <= CHAR_DIGIT_NINE;
}
