// Taking undo snapshots of the page: the element maps, the page boxes'
// order, the user rotations and the automation steps' element lists.
// Every change calls `saveUndoState` immediately before it changes a map.

import { elementMaps } from "../elements/element-maps.js";
import { buildSnapshot } from "./snapshot.js";
import { UndoStacks } from "./stacks.js";
import { getAutomationWorkflow } from "../state/automation-state.js";
import { byIdOrNull, queryAll } from "../dom.js";

const UNDO_BUTTON_ID = "undo-btn";
const REDO_BUTTON_ID = "redo-btn";

/** The page's undo and redo stacks. */
export const undoStacks = new UndoStacks();

/** The original page numbers of the page boxes, in on-screen order. */
export function shownOriginalPages() {
  return queryAll("#pdf-container .page")
    .map((box) => Number.parseInt(box.dataset.originalPage ?? "", 10))
    .filter(Number.isInteger);
}

/** A snapshot of the current state; the stacks are left alone. */
export function getCurrentState() {
  return buildSnapshot({
    maps: elementMaps,
    pageOriginalNumbers: shownOriginalPages(),
    pageRotations: elementMaps.pageRotations,
    automationWorkflow: getAutomationWorkflow(),
  });
}

/** Disables Undo and Redo while their stack is empty. */
export function updateUndoRedoButtons() {
  const undoButton = byIdOrNull(UNDO_BUTTON_ID, HTMLButtonElement);
  const redoButton = byIdOrNull(REDO_BUTTON_ID, HTMLButtonElement);
  if (undoButton) undoButton.disabled = !undoStacks.canUndo;
  if (redoButton) redoButton.disabled = !undoStacks.canRedo;
}

/** Keeps the state before a change: pushes a snapshot (50 kept), empties redo, refreshes the buttons. */
export function saveUndoState() {
  undoStacks.record(getCurrentState());
  updateUndoRedoButtons();
}

/** Forgets every undo and redo step (a new document or a reset). */
export function clearUndoHistory() {
  undoStacks.clear();
  updateUndoRedoButtons();
}
