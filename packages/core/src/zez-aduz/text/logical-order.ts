// Right-to-left text as content streams draw it (visual order) and as the
// renderer's text items hold it (logical order).

// Hebrew, Arabic, Syriac, Thaana, NKo and their presentation forms.
const RIGHT_TO_LEFT_RANGES: readonly (readonly [number, number])[] = [
  [0x0590, 0x08ff],
  [0xfb1d, 0xfdfd],
  [0xfe70, 0xfefc],
];

// Numbers stay left-to-right inside right-to-left text, separators between
// digits included (the European number rules of the bidirectional algorithm).
const DIGIT_RUN = /\p{Nd}+(?:[.,:/]\p{Nd}+)*/gu;

/** True for a code point of a right-to-left script block. */
export function isRightToLeftCodePoint(codePoint: number): boolean {
  return RIGHT_TO_LEFT_RANGES.some(([first, last]) => codePoint >= first && codePoint <= last);
}

/**
 * True when the text has a right-to-left code point and such code points
 * are at least half of all its code points (rounded up).
 */
export function isPredominantlyRightToLeft(text: string): boolean {
  let total = 0;
  let rightToLeft = 0;
  for (const codePoint of text) {
    total += 1;
    if (isRightToLeftCodePoint(codePoint.codePointAt(0) ?? 0)) rightToLeft += 1;
  }
  return rightToLeft > 0 && rightToLeft >= Math.ceil(total / 2);
}

/**
 * Visual-order text in logical order: the code points reversed, except
 * that each run of digits keeps its own order.
 */
export function visualToLogicalOrder(text: string): string {
  const reversed = Array.from(text).reverse().join("");
  return reversed.replace(DIGIT_RUN, (run) => Array.from(run).reverse().join(""));
}
