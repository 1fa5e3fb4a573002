// Replacing find results: the matched spans are marked edited (the export
// removes them from the document) and masked, and a text box with the
// span's remaining text and the replacement takes their place. Replace All
// gives every span one text box holding all of its replacements.

import { markDocumentChanged } from "../elements/editor-state.js";
import { takeUndoSnapshot } from "../interaction/element-dom.js";
import { findState } from "./find-state.js";
import {
  clearHighlightsOfPages,
  clearSearchHighlights,
  highlightResultsOfPages,
  highlightSearchResults,
  scrollToResult,
} from "./highlights.js";
import { showInDocumentFaceWhenCommitted } from "./committed-face.js";
import { syncEditedTextMasksForPage } from "./masks.js";
import { replaceRangesInText, unionRect } from "./match-map.js";
import { resolveEditedTextSourceColor } from "./source-color.js";
import { documentFaceOfSpan, streamFillColorOfSpan } from "./source-style.js";
import { adoptStreamFillColor, createSpanTextBox, spanBaselineOnPage, totalScaleFactor } from "./span-text-box.js";
import {
  getTextLayerSpans,
  markSpanEdited,
  originalPageOfBox,
  recordEditedSpan,
  rectOnPage,
} from "./text-layer-model.js";
import { getIsGeneratingBatch } from "../state/automation-state.js";
import { byIdOrNull } from "../dom.js";

const BOX_TOP_OFFSET = 3;
const PAUSE_MS = 1;

function replacementValue() {
  return byIdOrNull("replace-input", HTMLInputElement)?.value ?? "";
}

function snapshotUnlessBatch() {
  if (!getIsGeneratingBatch()) takeUndoSnapshot();
}

function firstFamily(computed) {
  const family = String(computed.fontFamily ?? "").split(",")[0] ?? "";
  return family.replace(/["']/g, "").trim().toLowerCase() || "helvetica";
}

// Marks `spans` edited with one record each (the match's bounding box) and
// puts `text` in a text box in their place when it is not blank, in the
// fill colour of the first span's character `offset` (the replaced words').
function replaceSpans(pageBox, spans, text, offset = 0) {
  const originalPage = originalPageOfBox(pageBox);
  const rect = unionRect(spans.map((span) => rectOnPage(span, pageBox)));
  for (const span of spans) {
    markSpanEdited(span);
    recordEditedSpan(span, originalPage, rect);
  }
  syncEditedTextMasksForPage(pageBox);
  if (text.trim() === "") return null;
  const first = spans[0];
  const computed = getComputedStyle(first);
  const { sourceTextColor } = resolveEditedTextSourceColor(pageBox, first, computed);
  const face = documentFaceOfSpan(first);
  const style = {
    fontSize: Number.parseFloat(computed.fontSize) / totalScaleFactor(pageBox),
    fontFamily: face?.family ?? firstFamily(computed),
    fontWeight: face?.variant.includes("bold") ? "bold" : "normal",
    fontStyle: face?.variant.includes("italic") ? "italic" : "normal",
    color: sourceTextColor,
  };
  const box = createSpanTextBox(pageBox, originalPage, {
    left: rect.left,
    top: rect.top - BOX_TOP_OFFSET,
    text,
    style,
    baseline: spanBaselineOnPage(first, pageBox),
    spans,
  });
  adoptStreamFillColor(box, streamFillColorOfSpan(first, offset));
  showInDocumentFaceWhenCommitted(box, first, pageBox);
  return box;
}

function spansOfResult(result) {
  const spans = getTextLayerSpans(result.pageContainer.querySelector(".textLayer"));
  return spans.slice(result.begin.divIdx, result.end.divIdx + 1);
}

// The text of a result's spans with the match replaced (spans in between dropped).
function replacedText(spans, result, replacement) {
  const first = spans[0].textContent;
  const last = spans[spans.length - 1].textContent;
  return first.slice(0, result.begin.offset) + replacement + last.slice(result.end.offset);
}

// Drops the replaced results, keeps the current index within the list and
// redraws the highlights: all of them, or with `pages` only those of these
// page boxes and of the current result's.
/** @param {object[]} removed @param {(Element | undefined)[] | null} [pages] */
function afterReplacement(removed, pages = null) {
  findState.searchResults = findState.searchResults.filter((result) => !removed.includes(result));
  const count = findState.searchResults.length;
  findState.currentSearchIndex = count === 0 ? -1 : Math.min(Math.max(findState.currentSearchIndex, 0), count - 1);
  if (pages) highlightResultsOfPages([...pages, findState.searchResults[findState.currentSearchIndex]?.pageContainer]);
  else highlightSearchResults();
  markDocumentChanged();
}

/** Replaces the result at `index` with the replace field's value. Answers true when a result was replaced. */
export function replaceMatch(index, { updateUI = () => {} } = {}) {
  const result = findState.searchResults[index];
  if (!result) return false;
  const replacement = replacementValue();
  snapshotUnlessBatch();
  clearSearchHighlights();
  const spans = spansOfResult(result);
  if (spans.length === 0) return false;
  replaceSpans(result.pageContainer, spans, replacedText(spans, result, replacement), result.begin.offset);
  afterReplacement([result]);
  // The match the bar moved on to comes into view.
  scrollToResult(findState.currentSearchIndex);
  updateUI();
  return true;
}

// The results that lie inside the same one span as `result`.
function sameSpanResults(result, results) {
  if (result.begin.divIdx !== result.end.divIdx) return [result];
  return results.filter(
    (other) =>
      other.pageContainer === result.pageContainer &&
      other.begin.divIdx === result.begin.divIdx &&
      other.end.divIdx === result.begin.divIdx,
  );
}

const pause = () => new Promise((resolve) => setTimeout(resolve, PAUSE_MS));

/**
 * Replaces every result found by the last search, pausing between
 * replacements. The matches inside one span make one text box with all of
 * them replaced; a match over several spans makes its own. Then the search
 * field and the highlights are cleared. Each replacement touches the
 * highlights of its own page and of the current result's only (the other
 * pages' results and marks stay as they are), so its cost does not grow
 * with the document.
 */
export async function replaceAllMatches({ updateUI = () => {} } = {}) {
  const replacement = replacementValue();
  const rounds = findState.searchResults.length;
  // Every page starts from the full drawing the later rounds keep up to date.
  if (rounds > 0) highlightSearchResults();
  for (let round = 0; round < rounds && findState.searchResults.length > 0; round += 1) {
    const result = findState.searchResults[0];
    const current = findState.searchResults[findState.currentSearchIndex];
    const group = sameSpanResults(result, findState.searchResults);
    const spans = spansOfResult(result);
    snapshotUnlessBatch();
    clearHighlightsOfPages([result.pageContainer]);
    if (spans.length > 0) {
      const text =
        group.length > 1
          ? replaceRangesInText(
              spans[0].textContent,
              group.map((other) => ({ start: other.begin.offset, end: other.end.offset })),
              replacement,
            )
          : replacedText(spans, result, replacement);
      replaceSpans(result.pageContainer, spans, text, Math.min(...group.map((other) => other.begin.offset)));
    }
    afterReplacement(group, [result.pageContainer, current?.pageContainer]);
    updateUI();
    await pause();
  }
  const input = byIdOrNull("search-input", HTMLInputElement);
  if (input) input.value = "";
  clearSearchHighlights();
  findState.searchQuery = "";
  updateUI();
}
