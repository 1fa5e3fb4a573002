// The New command: back to the start screen, asking first while there are
// unsaved changes.

import { getHasUnsavedChanges } from "../elements/editor-state.js";
import { resetEditor } from "./editor-chrome.js";

const UNSAVED_QUESTION = "You have unsaved changes. Are you sure you want to start a new file?";

/** Resets the editor unless unsaved changes exist and the user declines. */
export function startNewFile() {
  if (getHasUnsavedChanges() && !window.confirm(UNSAVED_QUESTION)) return;
  resetEditor();
}

function onNewShortcut(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  if (event.key !== "n" && event.key !== "N") return;
  event.preventDefault();
  startNewFile();
}

export function bindNewFile() {
  document.getElementById("new-file-btn").addEventListener("click", startNewFile);
  document.addEventListener("keydown", onNewShortcut);
}
