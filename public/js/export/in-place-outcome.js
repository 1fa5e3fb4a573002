// What the text rewrite of one export did with the text boxes that stand
// for edited spans: a box whose words the engine wrote into the document's
// own font is not drawn again; a box whose font could not show them is
// drawn in the registry face closest to that font, in the fill colour the
// content stream set for the replaced text; a box whose words could not be
// rewritten at all is not drawn (the original words stay), and one notice
// names them.

import { registryFaceForPdfFont } from "../fonts/pdf-font-face.js";
import { showToast } from "../wiring/classic-globals.js";

let outcome = new Map();

/** Forgets the last export's outcome. */
export function clearInPlaceOutcome() {
  outcome = new Map();
}

/**
 * Records the outcome of the text rewrite for `removals` (the request's
 * items, in order; the engine's match indexes count only the items with
 * text) and the engine's `fallbacks` (its `replacementFallbacks`); one
 * notice names the replacements left as they were and the `overruns` (its
 * `lineOverruns`: lines a longer word made run past the right margin).
 */
export function recordInPlaceOutcome(removals, fallbacks, overruns = []) {
  clearInPlaceOutcome();
  const withText = removals.filter((item) => typeof item?.text === "string" && item.text.length > 0);
  const byMatch = new Map(
    (Array.isArray(fallbacks) ? fallbacks : []).map((fallback) => [fallback.matchIndex, fallback]),
  );
  const kept = [];
  withText.forEach((item, matchIndex) => {
    if (!item.keepLayout || typeof item.annotationId !== "string") return;
    const fallback = byMatch.get(matchIndex);
    if (fallback?.kept === true) {
      // The words could not be rewritten at all: they stay, and no box covers them.
      outcome.set(item.annotationId, { kept: true });
      kept.push(item);
    } else if (fallback) {
      const baselineY = Number.isFinite(fallback.baselineY) ? { baselineY: fallback.baselineY } : {};
      outcome.set(item.annotationId, { style: fallbackStyle(fallback), ...baselineY });
    } else outcome.set(item.annotationId, { written: true });
  });
  const runOn = Array.isArray(overruns) ? overruns.filter((entry) => Number.isInteger(entry?.pageNumber)) : [];
  const parts = [kept.length > 0 ? keptNotice(kept) : "", runOn.length > 0 ? overrunNotice(runOn) : ""];
  const notice = parts.filter(Boolean).join(" ");
  if (notice) showToast(notice, "warning", { title: "Export", dismissTime: KEPT_NOTICE_MS });
}

/** The sentence of the lines that replacements made run past their right margin. */
export function overrunNotice(overruns) {
  const listed = overruns
    .slice(0, LISTED_AT_MOST)
    .map((entry) => `page ${entry.pageNumber}: "${entry.text}" (about ${Math.max(1, Math.round(entry.points))} pt)`)
    .join("; ");
  const more = overruns.length > LISTED_AT_MOST ? ` and ${overruns.length - LISTED_AT_MOST} more` : "";
  return `A longer replacement did not fit its line, which now runs past the right margin: ${listed}${more}.`;
}

const KEPT_NOTICE_MS = 12000;
const LISTED_AT_MOST = 5;

/**
 * The one notice of the replacements an export left as they were: each
 * page and the words, in the user's words.
 */
export function keptNotice(items) {
  const listed = items
    .slice(0, LISTED_AT_MOST)
    .map((item) => `page ${item.pageNum}: "${item.text}"`)
    .join("; ");
  const more = items.length > LISTED_AT_MOST ? ` and ${items.length - LISTED_AT_MOST} more` : "";
  const subject = items.length === 1 ? "This text was" : "These texts were";
  return (
    `${subject} not replaced and ${items.length === 1 ? "stays" : "stay"} as in the original, because ` +
    `${items.length === 1 ? "its" : "their"} page's content could not be changed there: ${listed}${more}. ` +
    "The rest of the PDF was exported."
  );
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
 * are already in the page's content, {kept: true} when the original words
 * stayed and the box is not drawn, {style, baselineY} with the face and
 * colour to draw it in and the replaced text's baseline (user space, when
 * known), or null for an ordinary box.
 */
export function inPlaceDrawingOf(id) {
  return outcome.get(id) ?? null;
}
