// Right-to-left text as content streams draw it (visual order) and as the
// renderer's text items hold it (logical order).

// Numbers stay left-to-right inside right-to-left text, separators between
// digits included (the European number rules of the bidirectional algorithm).
const DIGIT_RUN = /\p{Nd}+(?:[.,:/]\p{Nd}+)*/gu;

/**
 * Visual-order text in logical order: the code points reversed, except
 * that each run of digits keeps its own order.
 */
export function visualToLogicalOrder(text: string): string {
  const reversed = Array.from(text).reverse().join("");
  return reversed.replace(DIGIT_RUN, (run) => Array.from(run).reverse().join(""));
}
