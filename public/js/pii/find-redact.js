// The find bar's Redact and Redact All: the search text as the only term,
// queued like the scan's results. The find bar hands in its state and its
// calls (the find bar sits above this folder).

import { markDocumentChanged } from "../elements/editor-state.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { showToast } from "../wiring/classic-globals.js";
import { buildCustomPiiCategory } from "./categories.js";
import { queuePiiRedactions } from "./queue.js";
import { collectPiiResults, scanModels, waitForAllTextLayers } from "./scan.js";

/**
 * The find bar the redaction works for: its state, which the redaction
 * reads and moves to the match it kept, and the calls that search again and
 * show the results.
 * @typedef {object} FindBar
 * @property {{searchQuery: string, searchResults: any[], currentSearchIndex: number}} state
 * @property {(query: string) => void} performSearch
 * @property {() => void} highlightSearchResults
 * @property {() => void} updateSearchUI
 * @property {(index: number) => void} scrollToResult
 */

// The current search result's page box, span index and offset.
function sameStart(result, current) {
  if (!current || result.pageContainer !== current.pageContainer) return false;
  return result.begin.divIdx === current.begin.divIdx && result.begin.offset === current.begin.offset;
}

/**
 * Queues the current search match, or with `all` every match in the document text.
 * @param {boolean} all
 * @param {FindBar} find
 */
export async function redactSearchMatches(all, find) {
  const { state } = find;
  const query = String(state.searchQuery ?? "").trim();
  if (!query || !Array.isArray(state.searchResults) || state.searchResults.length === 0) return;
  if (all) {
    const notReady = await waitForAllTextLayers(20000);
    if (notReady.length > 0) {
      showToast(`Pages ${notReady.join(", ")} are still loading. Try Redact All again in a moment.`, "warning");
      return;
    }
    find.performSearch(query);
    if (!Array.isArray(state.searchResults) || state.searchResults.length === 0) return;
  }
  const current = state.searchResults[state.currentSearchIndex];
  const { results } = collectPiiResults(
    await scanModels(getCurrentPdf()),
    [],
    buildCustomPiiCategory([query], "Find"),
    "find",
  );
  const kept = results.filter((result) => result.sourceType === "pdf-text" && (all || sameStart(result, current)));
  if (kept.length === 0) {
    showToast("Could not redact this match. Try the PII Redaction Scan instead.", "error");
    return;
  }
  const index = state.currentSearchIndex;
  const taken = queuePiiRedactions(kept);
  markDocumentChanged();
  find.performSearch(query);
  if (!all && Array.isArray(state.searchResults) && state.searchResults.length > 0) {
    state.currentSearchIndex = Math.min(Math.max(0, index), state.searchResults.length - 1);
    find.highlightSearchResults();
    find.updateSearchUI();
    find.scrollToResult(state.currentSearchIndex);
  }
  showToast(`${taken} match${taken === 1 ? "" : "es"} redacted. Text is removed when you export.`, "success");
}
