// Entry of undo, redo and the rebuilding of element nodes from the maps:
// `installHistory` publishes the undo snapshot on window (undo, redo and the
// re-render for the tests),
// provides the hooks lower layers call and binds the Undo and Redo buttons.

import { buildPageElementNodes, rerenderAnnotations } from "./rerender.js";

import { getIsUndoRedoInProgress, redo, undo } from "./undo-redo.js";
import { saveUndoState, updateUndoRedoButtons } from "./undo-state.js";

import { provideHooks } from "../wiring/hooks.js";

function reportFailure(action) {
  return () => action().catch((error) => console.error("Undo or redo failed:", error));
}

/**
 * The undo snapshot on the window; undo, redo and re-render for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { saveUndoState },
    testValues: { undo, redo, rerenderAnnotations },
    testLive: { isUndoRedoInProgress: { get: getIsUndoRedoInProgress } },
  };
}

/** Provides their hooks and binds the Undo and Redo buttons. */
export function installHistory() {
  provideHooks({ saveUndoState, buildPageElementNodes });
  document.getElementById("undo-btn")?.addEventListener("click", reportFailure(undo));
  document.getElementById("redo-btn")?.addEventListener("click", reportFailure(redo));
  updateUndoRedoButtons();
}
