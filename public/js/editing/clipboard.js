// The element clipboard of the page: copying the selected element's record,
// pasting it (as often as wanted) onto a page, and duplicating. It holds a
// copy of a record, never page content, and never touches the system
// clipboard.

import { getSelectedElement, markDocumentChanged } from "../elements/editor-state.js";
import { elementMaps } from "../elements/element-maps.js";
import { findAutomationStepIdForElement, originalPageOf } from "../elements/element-kind.js";
import { SELECTED_AFTER_PASTE } from "../elements/kinds.js";
import { requireToolPart } from "../elements/node-builders.js";
import { saveUndoState } from "../history/undo-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { registerAutomationPaste, redrawStepList } from "./automation-links.js";
import {
  MAP_BY_CLIPBOARD_TYPE,
  clipboardTypeOf,
  createClipboardEntry,
  createCopyIdMaker,
  pastedRecord,
} from "./clipboard-model.js";
import { closeContextMenu } from "./context-menu-state.js";
import { mostVisible } from "./placement.js";
import { selectElement } from "../interaction/selection.js";

let elementClipboard = null;
const makeCopyId = createCopyIdMaker();

/** The clipboard entry {type, data, stepId, sourcePage}, or null. */
export function getElementClipboard() {
  return elementClipboard;
}

/** The page box with the largest visible area inside the page area (the window without one), or null. */
export function getMostVisiblePage() {
  const container = document.getElementById("pdf-container");
  const bounds = container?.getBoundingClientRect() ?? {
    left: 0,
    top: 0,
    right: window.innerWidth,
    bottom: window.innerHeight,
  };
  const boxes = [...document.querySelectorAll("#pdf-container .page")];
  return mostVisible(
    boxes.map((box) => ({ item: box, rect: box.getBoundingClientRect() })),
    bounds,
  );
}

function recordOf(node, mapName) {
  const id = node.dataset?.elementId;
  const records = elementMaps[mapName].get(originalPageOf(node));
  return Array.isArray(records) ? (records.find((record) => String(record.id) === String(id)) ?? null) : null;
}

/**
 * Copies the selected element's record to the clipboard and closes the
 * context menu. Nothing changes when nothing is selected, the element's
 * kind cannot be copied or its record is not found. Answers whether it copied.
 */
export function copySelectedElement() {
  const node = getSelectedElement();
  const type = clipboardTypeOf(node);
  if (!type) return false;
  const record = recordOf(node, MAP_BY_CLIPBOARD_TYPE[type]);
  if (!record) return false;
  const pageBox = node.closest(".page");
  const stepId = findAutomationStepIdForElement(node, originalPageOf(node));
  elementClipboard = createClipboardEntry(type, record, { stepId, sourcePage: pageBox });
  closeContextMenu();
  return true;
}

// Builds the copy's node through its kind's builder; a builder that waits
// for an image answers a promise, and the node is selected once it is
// there unless something else was selected meanwhile.
function showPastedNode(build, type, record, pageBox, originalPage) {
  const zoom = getCurrentZoom();
  const result = build(record, { pageBox, originalPage, zoom, isCurrent: () => true });
  if (!SELECTED_AFTER_PASTE.includes(type)) return;
  if (typeof result?.then !== "function") {
    if (result) selectElement(result);
    return;
  }
  const selectedBefore = getSelectedElement();
  result.then(
    (node) => {
      if (node && getSelectedElement() === selectedBefore) selectElement(node);
    },
    (error) => console.error("Could not show the pasted element:", error),
  );
}

/**
 * Pastes the clipboard onto `targetPage` (a page box; the most visible page
 * when absent): one undo snapshot, a copy with a new id added under the
 * page's original number, moved 20 px when pasted onto its source page,
 * shown and selected, registered with its owning step. Answers the new
 * record, or null when the clipboard is empty or no page is visible
 * (then nothing changes and no snapshot is taken). Throws, changing
 * nothing, when no node builder is registered for the entry's kind.
 * @param {{targetPage?: HTMLElement | null}} [options]
 */
export function pasteElement({ targetPage } = {}) {
  const entry = elementClipboard;
  if (!entry) return null;
  const pageBox = targetPage ?? getMostVisiblePage();
  const originalPage = originalPageOf(pageBox);
  if (originalPage === null) return null;
  const build = requireToolPart(MAP_BY_CLIPBOARD_TYPE[entry.type], "buildNode");
  saveUndoState();
  const record = pastedRecord(entry, { id: makeCopyId(entry.type), ontoSourcePage: entry.sourcePage === pageBox });
  const map = elementMaps[MAP_BY_CLIPBOARD_TYPE[entry.type]];
  if (!Array.isArray(map.get(originalPage))) map.set(originalPage, []);
  map.get(originalPage).push(record);
  showPastedNode(build, entry.type, record, pageBox, originalPage);
  if (entry.stepId != null) registerAutomationPaste(entry.stepId, record.id, originalPage);
  markDocumentChanged();
  closeContextMenu();
  if (entry.stepId != null) redrawStepList();
  return record;
}

/**
 * Pastes a copy of the selected element onto its own page (20 px lower
 * right) and leaves the clipboard as it was. Answers the new record, or
 * null when the element could not be copied.
 */
export function duplicateSelectedElement() {
  const remembered = elementClipboard;
  try {
    if (!copySelectedElement()) return null;
    return pasteElement({ targetPage: elementClipboard.sourcePage });
  } finally {
    elementClipboard = remembered;
  }
}
