// Entry of undo, redo and the rebuilding of element nodes from the maps:
// `installHistory` publishes the undo snapshot on window (undo, redo and the
// re-render for the tests),
// provides the hooks lower layers call and binds the Undo and Redo buttons.

import { buildPageElementNodes, rerenderAnnotations } from "./rerender.js";

import { getIsUndoRedoInProgress, redo, undo } from "./undo-redo.js";
import { saveUndoState, updateUndoRedoButtons } from "./undo-state.js";

import { provideHooks } from "../wiring/hooks.js";
import { publishForTests, publishLiveForTests } from "../wiring/test-object.js";

function reportFailure(action) {
  return () => action().catch((error) => console.error("Undo or redo failed:", error));
}

/** Publishes undo and re-render, provides their hooks and binds the Undo and Redo buttons. */
export function installHistory() {
  Object.assign(window, { saveUndoState });
  publishForTests({ undo, redo, rerenderAnnotations });
  publishLiveForTests("isUndoRedoInProgress", getIsUndoRedoInProgress);
  provideHooks({ saveUndoState, buildPageElementNodes });
  document.getElementById("undo-btn")?.addEventListener("click", reportFailure(undo));
  document.getElementById("redo-btn")?.addEventListener("click", reportFailure(redo));
  updateUndoRedoButtons();
}
