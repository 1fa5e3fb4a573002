// The document text that every occurrence count of the editor uses: the
// renderer's text items of every page of the open document (pages deleted
// in the editor included, since the engine reads them too), joined with
// the engine's synthetic-space rule. The text functions are the engine's
// own, handed in, so this module stays free of bundles.

import { findAllOccurrences } from "./multi-search.js";

/**
 * The text model of a document from its pages' text contents, in page
 * order. `pageContents` is a list of {pageNum, content} where content is a
 * text content of the renderer. `text` gives the engine's page-text
 * functions. Each page lists its items with non-empty text as {divIdx (the
 * item's index among the items with text, which is its text-layer span's index),
 * text, start, end (offsets in the document text)}.
 */
export function buildDocumentTextModel(pageContents, text) {
  const all = [];
  const pages = new Map();
  for (const { pageNum, content } of pageContents) {
    const rendererItems = (content?.items ?? []).filter((item) => typeof item?.str === "string");
    const first = all.length;
    text.appendSourceTextItems(all, pageNum, { items: rendererItems, styles: content?.styles });
    const placed = all.slice(first);
    // The text layer attaches no span for an item with empty text, so a
    // span's index counts only the items with text.
    const items = rendererItems
      .filter((item) => item.str.length > 0)
      .map((item, divIdx) => {
        const source = placed[divIdx];
        return { divIdx, text: source.text, start: source.start, end: source.end };
      });
    pages.set(pageNum, items);
  }
  const documentText = text.buildPageTextFromSourceItems(all);
  // The engine's search folds the whole text on every call; a scan asks
  // for hundreds of needles, so an ASCII text is folded once here and
  // searched the same way (lower case, leftmost, without overlap). Other
  // texts and needles go through the engine's own search.
  const folded = ASCII_ONLY.test(documentText) ? documentText.toLowerCase() : null;
  const found = new Map();
  return {
    pages,
    text: documentText,
    /** Finds the occurrences of many needles at once, in one pass; later `occurrencesOf` calls answer from it. */
    prepareOccurrences(needles) {
      if (folded === null) return;
      const fresh = [
        ...new Set(needles.filter((needle) => needle && ASCII_ONLY.test(needle)).map((needle) => needle.toLowerCase())),
      ].filter((needle) => !found.has(needle));
      for (const [needle, ranges] of findAllOccurrences(folded, fresh)) found.set(needle, ranges);
    },
    /** Offsets of the non-overlapping case-insensitive occurrences of `needle`, from the left. */
    occurrencesOf(needle) {
      if (folded === null || !ASCII_ONLY.test(needle)) return text.findTextOccurrences(documentText, { text: needle });
      const key = needle.toLowerCase();
      if (!found.has(key)) found.set(key, asciiOccurrences(folded, key));
      return found.get(key);
    },
  };
}

// eslint-disable-next-line no-control-regex
const ASCII_ONLY = /^[\u0000-\u007f]*$/;

function asciiOccurrences(folded, needle) {
  const ranges = [];
  if (needle.length === 0) return ranges;
  for (let at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + needle.length)) {
    ranges.push({ start: at, end: at + needle.length });
  }
  return ranges;
}

/**
 * The 1-based rank, among the occurrences of `needle`, of the one that
 * starts at `start`; 0 when none starts there (an earlier occurrence
 * overlaps it, or the text is elsewhere).
 */
export function occurrenceStartingAt(model, needle, start) {
  const found = model.occurrencesOf(needle);
  const index = found.findIndex((range) => range.start === start);
  return { occurrence: index + 1, total: found.length };
}
