// The start screen's ways in: the file chooser, the Blank Page button and
// file drops on the drop zone; and the question before leaving the page
// while there are unsaved changes.

import { getHasUnsavedChanges } from "../elements/editor-state.js";
import { ensurePdfJsWorkerWarm } from "../render/pdfjs-setup.js";
import { createBlankPdf, processSelectedFiles } from "./open-files.js";
import { byIdOrNull } from "../dom.js";

export const LEAVE_QUESTION = "You have unsaved changes. Are you sure you want to leave?";
const DRAGOVER_CLASS = "dragover";

function clearFileInput() {
  const input = byIdOrNull("file-input", HTMLInputElement);
  if (input) input.value = "";
}

function bindChooser() {
  const input = byIdOrNull("file-input", HTMLInputElement);
  document.getElementById("upload-button")?.addEventListener("click", (event) => {
    event.stopPropagation();
    ensurePdfJsWorkerWarm();
    input?.click();
  });
  input?.addEventListener("change", () => {
    // Copied before the input is cleared, so the same file can be chosen again.
    const files = Array.from(input.files ?? []);
    input.value = "";
    processSelectedFiles(files);
  });
  document.getElementById("blank-button")?.addEventListener("click", (event) => {
    event.stopPropagation();
    ensurePdfJsWorkerWarm();
    createBlankPdf();
  });
}

// The drop zone shows that it takes the drop through a class, so that
// leaving it gives the theme's own colours back.
function bindDropZone() {
  const zone = document.getElementById("dropzone");
  if (!zone) return;
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add(DRAGOVER_CLASS);
  });
  zone.addEventListener("dragleave", () => zone.classList.remove(DRAGOVER_CLASS));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove(DRAGOVER_CLASS);
    const files = Array.from(event.dataTransfer?.files ?? []);
    if (files.length === 0) return;
    processSelectedFiles(files);
    clearFileInput();
  });
}

function bindLeaveQuestion() {
  window.addEventListener("beforeunload", (event) => {
    if (!getHasUnsavedChanges()) return;
    event.preventDefault();
    event.returnValue = LEAVE_QUESTION;
    return LEAVE_QUESTION;
  });
}

/** Binds the start screen's buttons, chooser and drop zone, and the leave question. */
export function bindStartScreen() {
  bindChooser();
  bindDropZone();
  bindLeaveQuestion();
}
