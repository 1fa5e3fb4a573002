// The codec record every engine uses to read and write the strings of one
// font, and the right-to-left rule shared by the codecs and their callers.

/** One character code of a string: its text, its bytes and its advance. */
export interface FontTextSegment {
  text: string;
  bytes: Uint8Array;
  /** Thousandths of an em; undefined when the font does not tell it. */
  advanceWidth: number | undefined;
}

/** Decodes, segments and encodes the strings of one font. */
export interface FontTextCodec {
  /** The text of a string's bytes. */
  decodeBytes(bytes: Uint8Array): string;
  /** One segment per character code, in order. */
  segmentBytes(bytes: Uint8Array): FontTextSegment[];
  /** The bytes that show `text` in this font; undefined when some character cannot be encoded. */
  encodeText(text: string): Uint8Array | undefined;
  /** The reason sentence for the first character of `text` that cannot be encoded; undefined when all can. */
  explainEncodingFailure(text: string): string | undefined;
  /** True when text is written in logical order and reversed before encoding (Type0 Identity-H fonts). */
  rtlLogicalOrder?: boolean;
}

// Hebrew to Arabic Extended-A, Hebrew and Arabic presentation forms A, and
// Arabic presentation forms B.
const RIGHT_TO_LEFT_RANGES: readonly [number, number][] = [
  [0x0590, 0x08ff],
  [0xfb1d, 0xfdfd],
  [0xfe70, 0xfefc],
];

function isRightToLeftCodePoint(codePoint: number): boolean {
  return RIGHT_TO_LEFT_RANGES.some(([first, last]) => codePoint >= first && codePoint <= last);
}

/**
 * True when the text has at least one right-to-left code point and such
 * code points are at least half of all its code points (rounded up).
 */
export function isPredominantlyRightToLeft(text: string): boolean {
  let total = 0;
  let rightToLeft = 0;
  for (const character of text) {
    total += 1;
    if (isRightToLeftCodePoint(character.codePointAt(0) as number)) rightToLeft += 1;
  }
  return rightToLeft > 0 && rightToLeft >= Math.ceil(total / 2);
}

// Numbers stay left-to-right inside right-to-left text, separators between
// digits included (the European number rules of the bidirectional algorithm).
const DIGIT_RUN = /\p{Nd}+(?:[.,:/]\p{Nd}+)*/gu;

function reverseCodePoints(text: string): string {
  return Array.from(text).reverse().join("");
}

/**
 * Right-to-left text between logical order and the visual order a content
 * stream draws: the code points reversed, except that each run of digits
 * keeps its own order. The same call turns visual order back into logical.
 */
export function reverseRightToLeftOrder(text: string): string {
  return reverseCodePoints(text).replace(DIGIT_RUN, reverseCodePoints);
}

/** A character as the reason sentences quote it. */
export function quoteCharacter(character: string): string {
  return `"${character}"`;
}

const SPACE_CODE = 0x20;

/**
 * True when word spacing (Tw) applies to a code: only the single-byte code
 * 32 takes it (ISO 32000-1 9.3.3), whatever font or code length is in use.
 */
export function codeTakesWordSpacing(bytes: Uint8Array): boolean {
  return bytes.length === 1 && bytes[0] === SPACE_CODE;
}
