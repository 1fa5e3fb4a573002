// The Lock button and the password dialog. The password stays only in the
// dialog's field, for the next export; the flag says whether protection
// is on. A document opened with its password keeps it: the open turns the
// Lock on with that password, so the export never drops the protection
// its owner gave it, and with it the permission flags it came with.

import { markDocumentChanged } from "../elements/editor-state.js";
import { getIsPasswordProtected, setIsPasswordProtected } from "../state/page-settings.js";
import { showToast } from "../wiring/classic-globals.js";

export { getIsPasswordProtected, setIsPasswordProtected };

// The /P flags of the protection the open document came with, while that
// protection stays on; null when there is none or the user removed it.
/** @type {number | null} */
let keptPermissions = null;

/**
 * The permission flags the export's protection writes: those of the file's
 * own protection while it is kept, else null (every permission).
 */
export function exportPermissions() {
  return getIsPasswordProtected() ? keptPermissions : null;
}

/** The export password: the field's text when protection is on and the field is not empty, else null. */
export function exportPassword(document = globalThis.document) {
  const password = /** @type {HTMLInputElement | null} */ (document.getElementById("pdf-password"))?.value ?? "";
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

export const KEPT_PASSWORD_TITLE = "Password protection";
export const KEPT_PASSWORD_MESSAGE =
  "This document will be saved with the password it was opened with. Click Lock to remove the password.";

/**
 * Turns protection on with `password`, the one the open document was
 * unlocked with (the field holds it, as after Apply; the document is not
 * marked changed), keeping `permissions` (its /P flags, or null), and says
 * so once. An empty or missing password changes nothing but forgets the
 * flags of an earlier document.
 * @param {string} password
 * @param {number | null} [permissions]
 * @param {Document} [document]
 */
export function keepOpenPassword(password, permissions = null, document = globalThis.document) {
  keptPermissions = null;
  if (typeof password !== "string" || password === "") return;
  keptPermissions = Number.isInteger(permissions) ? permissions : null;
  const ui = parts(document);
  if (!ui.lock || !ui.field) return;
  ui.field.value = password;
  setProtection(ui, true);
  showToast(KEPT_PASSWORD_MESSAGE, "info", { title: KEPT_PASSWORD_TITLE });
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
    keptPermissions = null;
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
