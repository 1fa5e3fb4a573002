// Switches the chrome between the start screen and the editing layout.

import { forgetDocument, resetEditorSurroundings } from "../document/editor-reset.js";
import { setHasUnsavedChanges } from "../elements/editor-state.js";
import { query } from "../dom.js";

function setEditorChrome(shown) {
  document.querySelector(".toolbar").classList.toggle("show-controls", shown);
  document.querySelector(".top-buttons").classList.toggle("show-controls", shown);
  document.getElementById("text-controls").classList.toggle("show-controls-font", shown);
  query(".controls-wrapper").style.display = shown ? "flex" : "none";
  document.querySelector(".logo").classList.toggle("compact", shown);
}

/** Shows the toolbar, the download group and the control bars; compacts the logo. */
export function showEditorControls() {
  setEditorChrome(true);
}

/** Undoes showEditorControls. */
export function hideEditorControls() {
  setEditorChrome(false);
}

/**
 * Returns the page to its start screen: the open document and its state
 * dropped, the page area emptied, the drop zone shown again, the editing
 * chrome hidden, the tools disabled and the unsaved-changes mark cleared.
 */
export function resetEditor() {
  forgetDocument();
  setHasUnsavedChanges(false);
  document.querySelector(".container").classList.remove("with-pdf");
  document.getElementById("pdf-container").replaceChildren();
  document.getElementById("dropzone").style.display = "flex";
  hideEditorControls();
  resetEditorSurroundings();
}
