// The find bar's Redact and Redact All: the search text as the only term,
// queued like the scan's results. Reads the find state on the window.

import { markDocumentChanged } from "../elements/editor-state.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { buildCustomPiiCategory } from "./categories.js";
import { queuePiiRedactions } from "./queue.js";
import { collectPiiResults, scanModels, waitForAllTextLayers } from "./scan.js";

function toast(root, message, type) {
  root.showToast?.(message, type);
}

// The current search result's page box, span index and offset.
function sameStart(result, current) {
  if (!current || result.pageContainer !== current.pageContainer) return false;
  return result.begin.divIdx === current.begin.divIdx && result.begin.offset === current.begin.offset;
}

/** Queues the current search match, or with `all` every match in the document text. */
export async function redactSearchMatches(all, root = globalThis) {
  const query = String(root.searchQuery ?? "").trim();
  if (!query || !Array.isArray(root.searchResults) || root.searchResults.length === 0) return;
  if (all) {
    const notReady = await waitForAllTextLayers(20000, root);
    if (notReady.length > 0) {
      toast(root, `Pages ${notReady.join(", ")} are still loading. Try Redact All again in a moment.`, "warning");
      return;
    }
    root.performSearch?.(query);
    if (!Array.isArray(root.searchResults) || root.searchResults.length === 0) return;
  }
  const current = root.searchResults[root.currentSearchIndex];
  const { results } = collectPiiResults(
    await scanModels(getCurrentPdf(), root),
    [],
    buildCustomPiiCategory([query], "Find"),
    "find",
  );
  const kept = results.filter((result) => result.sourceType === "pdf-text" && (all || sameStart(result, current)));
  if (kept.length === 0) {
    toast(root, "Could not redact this match. Try the PII Redaction Scan instead.", "error");
    return;
  }
  const index = root.currentSearchIndex;
  const taken = queuePiiRedactions(kept);
  markDocumentChanged();
  root.performSearch?.(query);
  if (!all && Array.isArray(root.searchResults) && root.searchResults.length > 0) {
    root.currentSearchIndex = Math.min(Math.max(0, index), root.searchResults.length - 1);
    root.highlightSearchResults?.();
    root.updateSearchUI?.();
    root.scrollToResult?.(root.currentSearchIndex);
  }
  toast(root, `${taken} match${taken === 1 ? "" : "es"} redacted. Text is removed when you export.`, "success");
}
