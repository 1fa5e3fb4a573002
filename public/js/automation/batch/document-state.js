// What one generated document changes in the editor and how it is put
// back: the nine element maps (copies made by `cloneRecordData`, which
// share strings), the edited-span map, the text-layer marks, the find bar
// and the unsaved-changes flag. Every restore item runs even when an
// earlier one fails; a failure is logged with the item's name.

import { AUTOMATION_MAP_NAMES, syncAutomationMapsToWindow } from "../../elements/publish.js";
import { elementMaps } from "../../elements/element-maps.js";
import { getHasUnsavedChanges, setHasUnsavedChanges } from "../../elements/editor-state.js";
import { cloneElementMap } from "../../history/clone.js";
import { removeElementNode } from "../../history/rerender.js";
import { findState } from "../../search/find-state.js";
import { findBarElements, isSearchModalShown, setReplaceMode, updateSearchUI } from "../../search/find-bar.js";
import { clearSearchHighlights, highlightSearchResults, scrollToResult } from "../../search/highlights.js";
import { syncAllEditedTextMasks } from "../../search/masks.js";
import { queryAll } from "../../dom.js";
import { updateAllPlaceholders } from "../data/preview.js";

const EDITED_SPANS = "#pdf-container .textLayer [data-span-id]";

/** Deep copies of the nine element maps, taken after they were published again. */
export function snapshotAutomationMaps() {
  syncAutomationMapsToWindow();
  return Object.fromEntries(AUTOMATION_MAP_NAMES.map((name) => [name, cloneElementMap(elementMaps[name])]));
}

// The record objects the maps hold, page by page: the page's nodes and
// their handles are bound to these objects, so the restore puts the same
// objects back with the snapshot's values.
function recordObjects() {
  return Object.fromEntries(
    AUTOMATION_MAP_NAMES.map((name) => [
      name,
      new Map(
        [...elementMaps[name]].map(([page, list]) => [page, { list, records: Array.isArray(list) ? [...list] : null }]),
      ),
    ]),
  );
}

const isLiveNode = (value) => typeof value?.nodeType === "number" && typeof value?.nodeName === "string";

// `record` given the values of `saved` (its copy), keeping its live nodes.
function restoreRecord(record, saved) {
  for (const key of Object.keys(record)) {
    if (!Object.hasOwn(saved, key) && !isLiveNode(record[key])) delete record[key];
  }
  Object.assign(record, saved);
  const box = record.textarea;
  if (box?.isConnected && typeof record.text === "string" && box.value !== record.text) box.value = record.text;
}

// Each map holds again the record objects it held, with their values of the
// snapshot; nodes of records made during the row are removed.
function restoreMapsInPlace(snapshot, objects) {
  const kept = new Set();
  for (const name of AUTOMATION_MAP_NAMES) {
    const map = elementMaps[name];
    map.clear();
    for (const [page, { list, records }] of objects[name]) {
      const saved = snapshot[name].get(page);
      if (records === null) {
        map.set(page, saved);
        continue;
      }
      list.length = 0;
      records.forEach((record, index) => {
        if (saved?.[index] && record && typeof record === "object") restoreRecord(record, saved[index]);
        kept.add(String(record?.id));
        list.push(record);
      });
      map.set(page, list);
    }
  }
  for (const node of queryAll("#pdf-container [data-element-id]")) {
    if (!kept.has(node.dataset.elementId) && node.classList.contains("annotation-text")) removeElementNode(node);
  }
}

/** The find bar's state: query, results, current index, the two fields, replace mode and the bar's display. */
export function captureSearchReplaceState() {
  const { searchInput, replaceInput, searchModal } = findBarElements();
  return {
    searchQuery: findState.searchQuery,
    searchResults: [...findState.searchResults],
    currentSearchIndex: findState.currentSearchIndex,
    searchText: searchInput?.value ?? "",
    replaceText: replaceInput?.value ?? "",
    replaceMode: findState.replaceMode,
    display: searchModal?.style.display ?? "",
  };
}

function restoreSearchReplaceState(saved) {
  const { searchInput, replaceInput, searchModal } = findBarElements();
  clearSearchHighlights();
  if (searchInput) searchInput.value = saved.searchText;
  if (replaceInput) replaceInput.value = saved.replaceText;
  if (searchModal) searchModal.style.display = saved.display;
  findState.searchQuery = saved.searchQuery;
  findState.searchResults = saved.searchResults;
  findState.currentSearchIndex = saved.currentSearchIndex;
  setReplaceMode(saved.replaceMode);
  if (findState.searchResults.length > 0) highlightSearchResults();
  if (isSearchModalShown() && findState.currentSearchIndex >= 0) scrollToResult(findState.currentSearchIndex);
  updateSearchUI();
}

function editedSpanIds() {
  return new Set(
    queryAll(EDITED_SPANS)
      .filter((span) => span.dataset.edited === "true")
      .map((span) => span.dataset.spanId),
  );
}

/** Everything a document's build may change, taken before it changes anything. */
export function captureDocumentState() {
  return {
    maps: snapshotAutomationMaps(),
    records: recordObjects(),
    whitedOutSpans: cloneElementMap(elementMaps.whitedOutSpans),
    search: captureSearchReplaceState(),
    editedSpanIds: editedSpanIds(),
    unsavedChanges: getHasUnsavedChanges(),
    searchRan: false,
  };
}

function replaceInPlace(map, copy) {
  map.clear();
  for (const [key, value] of copy) map.set(key, value);
}

function unmarkSpansEditedSince(before) {
  for (const span of queryAll(EDITED_SPANS)) {
    if (span.dataset.edited !== "true" || before.has(span.dataset.spanId)) continue;
    delete span.dataset.edited;
    delete span.dataset.masked;
    span.style.backgroundColor = "";
  }
  syncAllEditedTextMasks();
}

/**
 * Puts back what `captureDocumentState` took: the edited spans, their marks
 * and the find bar when find and replace ran, the unsaved-changes flag, the
 * nine maps (in place: the same record objects, bound to their nodes, with
 * the snapshot's values; the text boxes a replacement made removed), and
 * the variable placeholders. `restoreSettings` runs among them.
 */
export function restoreDocumentState(state, { restoreSettings = () => {} } = {}) {
  /** @type {[string, () => void][]} */
  const items = [];
  if (state.searchRan) {
    items.push([
      "edited spans",
      () => {
        replaceInPlace(elementMaps.whitedOutSpans, state.whitedOutSpans);
        unmarkSpansEditedSince(state.editedSpanIds);
      },
    ]);
    items.push(["find bar", () => restoreSearchReplaceState(state.search)]);
  }
  items.push([
    "element maps",
    () => {
      restoreMapsInPlace(state.maps, state.records);
      syncAutomationMapsToWindow();
    },
  ]);
  items.push(["settings", restoreSettings]);
  items.push(["placeholders", () => updateAllPlaceholders()]);
  items.push(["unsaved changes", () => setHasUnsavedChanges(state.unsavedChanges)]);
  for (const [name, restore] of items) {
    try {
      restore();
    } catch (error) {
      console.error("[automation] restore failed:", name, error);
    }
  }
}
