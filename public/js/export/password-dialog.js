// The Lock button and the password dialog. The password stays only in the
// dialog's field, for the next export; the flag says whether protection
// is on.

import { markDocumentChanged } from "../elements/editor-state.js";
import { getIsPasswordProtected, setIsPasswordProtected } from "../state/page-settings.js";

export { getIsPasswordProtected, setIsPasswordProtected };

/** The export password: the field's text when protection is on and the field is not empty, else null. */
export function exportPassword(document = globalThis.document) {
  const password = document.getElementById("pdf-password")?.value ?? "";
  return getIsPasswordProtected() && password !== "" ? password : null;
}

function parts(document) {
  return {
    lock: document.getElementById("lock-mode"),
    modal: document.getElementById("password-modal"),
    field: document.getElementById("pdf-password"),
    cancel: document.getElementById("cancel-password"),
    apply: document.getElementById("apply-password"),
  };
}

function setProtection(ui, on) {
  setIsPasswordProtected(on);
  ui.lock.classList.toggle("active", on);
}

function hideDialog(ui) {
  ui.modal.style.display = "none";
}

/**
 * Binds the Lock button (protection on: turns it off and empties the
 * field; off: shows the dialog), Cancel (hides the dialog, empties the
 * field) and Apply (a password turns protection on, an empty field turns it
 * off; the dialog closes either way).
 */
export function bindPasswordDialog(document = globalThis.document) {
  const ui = parts(document);
  ui.lock.addEventListener("click", () => {
    if (!getIsPasswordProtected()) {
      ui.modal.style.display = "block";
      ui.field.focus();
      return;
    }
    setProtection(ui, false);
    ui.field.value = "";
    markDocumentChanged();
  });
  ui.cancel.addEventListener("click", () => {
    hideDialog(ui);
    ui.field.value = "";
  });
  ui.apply.addEventListener("click", () => {
    const on = ui.field.value !== "";
    setProtection(ui, on);
    if (on) markDocumentChanged();
    hideDialog(ui);
  });
}
