// Entry of undo, redo and the rebuilding of element nodes from the maps:
// `installHistory` publishes them on window for the page's other scripts,
// provides the hooks lower layers call and binds the Undo and Redo buttons.

import { restoreDeletedPages } from "./page-restore.js";
import { buildPageElementNodes, rerenderAnnotations } from "./rerender.js";
import { restoreState } from "./restore.js";
import { getIsUndoRedoInProgress, redo, undo } from "./undo-redo.js";
import { clearUndoHistory, getCurrentState, saveUndoState, updateUndoRedoButtons } from "./undo-state.js";
import { getStateVersion } from "./version.js";
import { provideHooks } from "../wiring/hooks.js";

function reportFailure(action) {
  return () => action().catch((error) => console.error("Undo or redo failed:", error));
}

/** Publishes undo and re-render, provides their hooks and binds the Undo and Redo buttons. */
export function installHistory() {
  Object.assign(window, {
    saveUndoState,
    getCurrentState,
    undo,
    redo,
    restoreState,
    restoreDeletedPages,
    rerenderAnnotations,
    buildPageElementNodes,
    clearUndoHistory,
  });
  for (const [name, get] of Object.entries({
    isUndoRedoInProgress: getIsUndoRedoInProgress,
    stateVersion: getStateVersion,
  })) {
    Object.defineProperty(window, name, { get, enumerable: true, configurable: true });
  }
  provideHooks({ saveUndoState, buildPageElementNodes });
  document.getElementById("undo-btn")?.addEventListener("click", reportFailure(undo));
  document.getElementById("redo-btn")?.addEventListener("click", reportFailure(redo));
  updateUndoRedoButtons();
}
