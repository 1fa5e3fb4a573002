// The text a font's codes spell, put the way pdf.js puts it in its text
// items: ligatures and the other compatibility forms it expands become
// their plain letters (NFKC), and a soft hyphen reads as a hyphen. The
// alignment compares show text in this form, and the rewrite maps offsets
// in it back to the characters the codes hold.

// The characters pdf.js expands with NFKC in text content (its own list),
// as code-point ranges, sorted.
const EXPANDED_RANGES: readonly (readonly [number, number])[] = [
  [0x00a0, 0x00a0],
  [0x00b5, 0x00b5],
  [0x037e, 0x037e],
  [0x0eb3, 0x0eb3],
  [0x2000, 0x200a],
  [0x202f, 0x202f],
  [0x2126, 0x2126],
  [0xfb00, 0xfb04],
  [0xfb06, 0xfb06],
  [0xfb20, 0xfb36],
  [0xfb38, 0xfb3c],
  [0xfb3e, 0xfb3e],
  [0xfb40, 0xfb41],
  [0xfb43, 0xfb44],
  [0xfb46, 0xfba1],
  [0xfba4, 0xfba9],
  [0xfbae, 0xfbb1],
  [0xfbd3, 0xfbdc],
  [0xfbde, 0xfbe7],
  [0xfbea, 0xfbf8],
  [0xfbfc, 0xfbfd],
  [0xfc00, 0xfc5d],
  [0xfc64, 0xfcf1],
  [0xfcf5, 0xfd3d],
  [0xfd88, 0xfd88],
  [0xfdf4, 0xfdf4],
  [0xfdfa, 0xfdfb],
  [0xfe71, 0xfe71],
  [0xfe77, 0xfe77],
  [0xfe79, 0xfe79],
  [0xfe7b, 0xfe7b],
  [0xfe7d, 0xfe7d],
];

/** Characters pdf.js writes otherwise than NFKC would. */
const SPECIAL_FORMS: ReadonlyMap<number, string> = new Map([
  [0xfb05, "\u017Ft"],
  [0x00ad, "-"],
]);

function isExpanded(codePoint: number): boolean {
  let low = 0;
  let high = EXPANDED_RANGES.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const [first, last] = EXPANDED_RANGES[middle];
    if (codePoint < first) high = middle - 1;
    else if (codePoint > last) low = middle + 1;
    else return true;
  }
  return false;
}

/** How pdf.js writes one character (code point) in its text items. */
export function rendererFormOf(character: string): string {
  const codePoint = character.codePointAt(0) ?? 0;
  if (codePoint < 0xa0) return character;
  const special = SPECIAL_FORMS.get(codePoint);
  if (special !== undefined) return special;
  return isExpanded(codePoint) ? character.normalize("NFKC") : character;
}

// Text with nothing above U+009F is its own renderer form.
// eslint-disable-next-line no-control-regex -- the range starts at U+0000 on purpose
const MAY_CHANGE = /[^\u0000-\u009f]/u;

/** The text as pdf.js puts it in its text items. */
export function normalizeAsRenderer(text: string): string {
  if (!MAY_CHANGE.test(text)) return text;
  let normalized = "";
  for (const character of text) normalized += rendererFormOf(character);
  return normalized;
}

/**
 * The renderer form of `text` with, for each of its code units, the range
 * [sourceStart, sourceEnd) of the source code units it comes from (a
 * ligature's letters all point at the ligature).
 */
export interface NormalizedText {
  text: string;
  sourceStart: number[];
  sourceEnd: number[];
}

export function normalizeWithSourceOffsets(text: string): NormalizedText {
  const result: NormalizedText = { text: "", sourceStart: [], sourceEnd: [] };
  let offset = 0;
  for (const character of text) {
    const form = rendererFormOf(character);
    for (let unit = 0; unit < form.length; unit += 1) {
      result.sourceStart.push(offset);
      result.sourceEnd.push(offset + character.length);
    }
    result.text += form;
    offset += character.length;
  }
  return result;
}
