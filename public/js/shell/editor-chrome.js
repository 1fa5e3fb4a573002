// Switches the chrome between the start screen and the editing layout.

/** Shows the toolbar, the download group and the control bars; compacts the logo. */
export function showEditorControls() {
  document.querySelector(".toolbar").classList.add("show-controls");
  document.querySelector(".top-buttons").classList.add("show-controls");
  document.getElementById("text-controls").classList.add("show-controls-font");
  document.querySelector(".controls-wrapper").style.display = "flex";
  document.querySelector(".logo").classList.add("compact");
}

/** Undoes showEditorControls. */
export function hideEditorControls() {
  document.querySelector(".toolbar").classList.remove("show-controls");
  document.querySelector(".top-buttons").classList.remove("show-controls");
  document.getElementById("text-controls").classList.remove("show-controls-font");
  document.querySelector(".controls-wrapper").style.display = "none";
  document.querySelector(".logo").classList.remove("compact");
}

/**
 * Returns the page to its start screen: the page area emptied, the drop zone
 * shown again, the editing chrome hidden and the unsaved-changes mark
 * cleared. The document state of the editor is dropped by its own reset.
 */
export function resetEditor() {
  window.hasUnsavedChanges = false;
  document.querySelector(".container").classList.remove("with-pdf");
  document.getElementById("pdf-container").replaceChildren();
  document.getElementById("dropzone").style.display = "flex";
  hideEditorControls();
}
