// What the text rewrite of one export did with the text boxes that stand
// for edited spans: a box whose words the engine wrote into the document's
// own font is not drawn again; a box whose font could not show them is
// drawn in the registry face closest to that font, in the fill colour the
// content stream set for the replaced text.

import { registryFaceForPdfFont } from "../fonts/pdf-font-face.js";

let outcome = new Map();

/** Forgets the last export's outcome. */
export function clearInPlaceOutcome() {
  outcome = new Map();
}

/**
 * Records the outcome of the text rewrite for `removals` (the request's
 * items, in order; the engine's match indexes count only the items with
 * text) and the engine's `fallbacks` (its `replacementFallbacks`).
 */
export function recordInPlaceOutcome(removals, fallbacks) {
  clearInPlaceOutcome();
  const withText = removals.filter((item) => typeof item?.text === "string" && item.text.length > 0);
  const byMatch = new Map(
    (Array.isArray(fallbacks) ? fallbacks : []).map((fallback) => [fallback.matchIndex, fallback]),
  );
  withText.forEach((item, matchIndex) => {
    if (!item.keepLayout || typeof item.annotationId !== "string") return;
    const fallback = byMatch.get(matchIndex);
    outcome.set(item.annotationId, fallback ? { style: fallbackStyle(fallback) } : { written: true });
  });
}

function fallbackStyle(fallback) {
  const { family, variant } = registryFaceForPdfFont(fallback.font ?? {});
  const style = {
    fontFamily: family,
    fontWeight: variant.includes("bold") ? "bold" : "normal",
    fontStyle: variant.includes("italic") ? "italic" : "normal",
  };
  const color = fallback.fillColor;
  if (Array.isArray(color) && color.length === 3 && color.every(Number.isFinite)) {
    style.color = `rgb(${color[0]}, ${color[1]}, ${color[2]})`;
  }
  return style;
}

/**
 * How the export draws the text box `id`: {written: true} when its words
 * are already in the page's content, {style} with the face and colour to
 * draw it in, or null for an ordinary box.
 */
export function inPlaceDrawingOf(id) {
  return outcome.get(id) ?? null;
}
