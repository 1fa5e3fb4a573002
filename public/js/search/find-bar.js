// The find bar: searching the pages as the user types, stepping through the
// results, the replace bar, the Redact buttons (queued by the personal-data
// feature) and the keys Ctrl (or Cmd) + F and + H.

import { redactSearchMatches } from "../pii/index.js";
import { findState, resetFindResults } from "./find-state.js";
import { clearSearchHighlights, highlightSearchResults, scrollToResult } from "./highlights.js";
import { nextResultIndex, previousResultIndex, resultCountLabel } from "./match-map.js";
import { searchPageBox } from "./page-search.js";
import { replaceAllMatches, replaceMatch } from "./replace.js";
import { byId, byIdOrNull } from "../dom.js";
import { getPagesLoading } from "../state/loaded-state.js";

const TOGGLE_ON_BACKGROUND = "#e2e8f0";

/** The find bar's elements. */
export function findBarElements() {
  return {
    searchModal: byIdOrNull("search-modal"),
    searchInput: byIdOrNull("search-input", HTMLInputElement),
    replaceInput: byIdOrNull("replace-input", HTMLInputElement),
    replaceBar: byIdOrNull("replace-bar"),
    toggleReplaceBtn: byIdOrNull("toggle-replace"),
  };
}

function setDisabled(id, disabled) {
  const button = byIdOrNull(id, HTMLButtonElement);
  if (button) button.disabled = disabled;
}

/** Enables Replace and Redact with a current match, Replace All and Redact All with any result. */
export function updateReplaceButtonStates() {
  const hasQuery = findState.searchQuery.trim() !== "";
  const hasResults = hasQuery && findState.searchResults.length > 0;
  const hasCurrent = hasResults && findState.searchResults[findState.currentSearchIndex] !== undefined;
  setDisabled("replace-current", !hasCurrent);
  setDisabled("search-redact", !hasCurrent);
  setDisabled("replace-all", !hasResults);
  setDisabled("search-redact-all", !hasResults);
}

/** Shows the position and total of the results and enables stepping when there are results. */
export function updateSearchUI() {
  const count = byIdOrNull("search-results-count");
  if (count) {
    count.textContent = resultCountLabel(
      findState.searchQuery,
      findState.currentSearchIndex,
      findState.searchResults.length,
    );
  }
  const none = findState.searchResults.length === 0;
  setDisabled("search-prev", none);
  setDisabled("search-next", none);
  updateReplaceButtonStates();
}

const LOADING_POLL_MS = 100;
let pendingOptions = null;

// While page boxes are still being built the search sees only some pages:
// once they are all built, the current query is searched again.
function searchAgainWhenLoaded(options) {
  const waiting = pendingOptions !== null;
  pendingOptions = options;
  if (waiting) return;
  const poll = () => {
    if (getPagesLoading() === true) {
      setTimeout(poll, LOADING_POLL_MS);
      return;
    }
    const latest = pendingOptions;
    pendingOptions = null;
    if (findState.searchQuery !== "") performSearch(findState.searchQuery, latest);
  };
  setTimeout(poll, LOADING_POLL_MS);
}

/**
 * Finds every match of `query` in the page boxes in document order and
 * selects the first. An empty query only updates the bar.
 */
export function performSearch(query, { caseSensitive = false } = {}) {
  clearSearchHighlights();
  findState.searchResults = [];
  findState.currentSearchIndex = -1;
  findState.searchQuery = String(query ?? "").trim();
  if (findState.searchQuery !== "") {
    for (const pageBox of document.querySelectorAll("#pdf-container .page")) {
      findState.searchResults.push(...searchPageBox(pageBox, findState.searchQuery, { caseSensitive }));
    }
  }
  if (getPagesLoading() === true && findState.searchQuery !== "") searchAgainWhenLoaded({ caseSensitive });
  if (findState.searchResults.length > 0) {
    findState.currentSearchIndex = 0;
    highlightSearchResults();
    scrollToResult(0);
  }
  updateSearchUI();
  return findState.searchResults.length;
}

function goTo(index) {
  if (index < 0) return;
  findState.currentSearchIndex = index;
  highlightSearchResults();
  scrollToResult(index);
  updateSearchUI();
}

/** Goes to the next result, from the last to the first. */
export function searchNext() {
  goTo(nextResultIndex(findState.currentSearchIndex, findState.searchResults.length));
}

/** Goes to the previous result, from the first to the last. */
export function searchPrev() {
  goTo(previousResultIndex(findState.currentSearchIndex, findState.searchResults.length));
}

/** True while the bar is shown. */
export function isSearchModalShown() {
  return byIdOrNull("search-modal")?.style.display === "block";
}

/** Shows the bar, focuses and selects its field and searches its text when it differs from the query. */
export function showSearchModal() {
  const { searchModal, searchInput } = findBarElements();
  if (!searchModal) return;
  searchModal.style.display = "block";
  byIdOrNull("search-mode")?.classList.add("active");
  searchInput?.focus();
  /** @type {HTMLInputElement | null} */ (searchInput)?.select();
  const text = searchInput?.value.trim() ?? "";
  if (text !== findState.searchQuery) performSearch(text);
  else updateSearchUI();
}

/** Shows or hides the replace bar and lights its toggle. */
export function setReplaceMode(on) {
  const { replaceBar, toggleReplaceBtn } = findBarElements();
  findState.replaceMode = on;
  replaceBar?.classList.toggle("visible", on);
  if (toggleReplaceBtn) toggleReplaceBtn.style.background = on ? TOGGLE_ON_BACKGROUND : "";
  updateReplaceButtonStates();
}

/** Hides the bar, turns the replace bar off and empties its field, the highlights and the results. */
export function hideSearchModal() {
  const { searchModal, replaceInput } = findBarElements();
  if (searchModal) searchModal.style.display = "none";
  byIdOrNull("search-mode")?.classList.remove("active");
  setReplaceMode(false);
  if (replaceInput) replaceInput.value = "";
  clearSearchHighlights();
  resetFindResults();
  updateSearchUI();
}

/** Hides the bar (hideSearchModal) and empties its search field too: the texts belonged to the last document. */
export function clearFindBar() {
  hideSearchModal();
  const { searchInput } = findBarElements();
  if (searchInput) searchInput.value = "";
}

const ui = { updateUI: updateSearchUI };

function replaceCurrent() {
  if (findState.searchQuery.trim() === "" || findState.currentSearchIndex < 0) return;
  replaceMatch(findState.currentSearchIndex, ui);
}

function replaceAll() {
  if (findState.searchQuery.trim() === "" || findState.searchResults.length === 0) return;
  replaceAllMatches(ui).catch((error) => console.error("Replace All failed:", error));
}

function onSearchInput(event) {
  const text = event.target.value.trim();
  if (text !== findState.searchQuery) performSearch(text);
}

function isCommand(event) {
  return event.ctrlKey || event.metaKey;
}

function onDocumentKey(event) {
  const key = typeof event.key === "string" ? event.key.toLowerCase() : "";
  if (isCommand(event) && !event.altKey && (key === "f" || key === "h")) {
    if (!document.querySelector("#pdf-container .page")) return;
    event.preventDefault();
    showSearchModal();
    if (key === "h") {
      if (!findState.replaceMode) setReplaceMode(true);
      byIdOrNull("replace-input")?.focus();
    }
    return;
  }
  if (!isSearchModalShown()) return;
  if (event.key === "Escape") {
    event.preventDefault();
    hideSearchModal();
  } else if (event.key === "Enter" && byId("search-modal").contains(event.target)) {
    event.preventDefault();
    if (event.target.id === "replace-input") {
      if (event.shiftKey) replaceAll();
      else replaceCurrent();
    } else if (event.shiftKey) searchPrev();
    else searchNext();
  }
}

/** Binds the bar's controls and the document's find keys. */
export function bindFindBar({ leaveOtherModes = () => {} } = {}) {
  byIdOrNull("search-input")?.addEventListener("input", onSearchInput);
  byIdOrNull("search-next")?.addEventListener("click", searchNext);
  byIdOrNull("search-prev")?.addEventListener("click", searchPrev);
  byIdOrNull("search-close")?.addEventListener("click", hideSearchModal);
  byIdOrNull("toggle-replace")?.addEventListener("click", () => setReplaceMode(!findState.replaceMode));
  byIdOrNull("replace-current")?.addEventListener("click", replaceCurrent);
  byIdOrNull("replace-all")?.addEventListener("click", replaceAll);
  // Redact queues the matches for removal from the document at export.
  for (const [id, all] of /** @type {[string, boolean][]} */ ([
    ["search-redact", false],
    ["search-redact-all", true],
  ])) {
    byIdOrNull(id)?.addEventListener("click", () => {
      redactSearchMatches(all, {
        state: findState,
        performSearch: (query) => performSearch(query),
        highlightSearchResults,
        updateSearchUI,
        scrollToResult,
      })
        .then(updateSearchUI)
        .catch((error) => console.error("Redact failed:", error));
    });
  }
  byIdOrNull("search-mode")?.addEventListener("click", () => {
    if (isSearchModalShown()) {
      hideSearchModal();
      return;
    }
    leaveOtherModes();
    showSearchModal();
  });
  document.addEventListener("keydown", onDocumentKey);
}
