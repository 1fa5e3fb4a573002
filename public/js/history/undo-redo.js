// Undo and redo: one snapshot at a time, never two runs at once, and only
// once the page-rotation queue is idle, so that a rotation in flight
// cannot interleave with a restore.

import { setHasUnsavedChanges } from "../elements/editor-state.js";
import { whenPageRotationsIdle } from "../pages/rotation.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { restoreState } from "./restore.js";
import { getCurrentState, undoStacks, updateUndoRedoButtons } from "./undo-state.js";
import { advanceStateVersion } from "./version.js";

let isUndoRedoInProgress = false;

/** True while an undo or redo runs. */
export function getIsUndoRedoInProgress() {
  return isUndoRedoInProgress;
}

// The rotation queue is a promise chain that each rotation extends; it is
// idle once the chain seen last has settled without growing meanwhile.
async function waitForRotationQueue() {
  let queue;
  do {
    queue = whenPageRotationsIdle();
    await Promise.resolve(queue).catch(() => {});
  } while (queue !== whenPageRotationsIdle());
}

// Values typed into the document's own form widgets take no undo step, so
// undoing every step leaves them in place: they are still unsaved work.
function formValuesTyped() {
  return (getCurrentPdf()?.annotationStorage?.size ?? 0) > 0;
}

async function step(canStep, take) {
  if (isUndoRedoInProgress) return false;
  isUndoRedoInProgress = true;
  try {
    await waitForRotationQueue();
    if (!canStep()) return false;
    advanceStateVersion();
    const snapshot = take(getCurrentState());
    try {
      await restoreState(snapshot);
    } finally {
      updateUndoRedoButtons();
      setHasUnsavedChanges(undoStacks.canUndo || formValuesTyped());
    }
    return true;
  } finally {
    isUndoRedoInProgress = false;
  }
}

/**
 * Goes back one step: the current state goes on the redo stack and the
 * last undo snapshot is restored. Ignored (answers false) while another
 * undo or redo runs or when there is nothing to undo. Rejects when the
 * restore fails; the run is over then as well.
 */
export function undo() {
  return step(
    () => undoStacks.canUndo,
    (current) => undoStacks.takeUndo(current),
  );
}

/** Goes forward one step; the mirror of `undo`. */
export function redo() {
  return step(
    () => undoStacks.canRedo,
    (current) => undoStacks.takeRedo(current),
  );
}
