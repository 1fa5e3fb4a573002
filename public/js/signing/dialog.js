// The "Sign PDF Digitally" dialog: the signer's name (remembered), an
// optional reason and location, a status line, and "Sign & Download",
// which exports the edited document without password protection, signs it
// and saves it as "<name>_signed.pdf" through the native save panel (a
// browser download outside the desktop program). A document that already
// holds a signature and was not edited is signed by appending to the
// opened file, which keeps that signature valid; an edited one is signed
// only once the user has confirmed that its signature will no longer match.
import { nativeSaveOrDownload } from "../export/native-save.js";
import { getIsPasswordProtected } from "../export/password-dialog.js";
import { generatePdfForSigning } from "../export/pdf-for-signing.js";
import { getUneditedSourcePdfBytes } from "../export/unedited-source.js";
import { signDocument, signaturesHeldBy } from "./sign.js";
import { byId, byIdOrNull, element } from "../dom.js";
import { base64ToBytes } from "../bytes.js";
import { getOriginalPDFFilename } from "../state/document-name.js";
import { desktopApi, isDesktopApp } from "../wiring/classic-globals.js";

const SIGNER_NAME_KEY = "quillspan_signer_name";
const APPLY_TEXT = "Sign & Download";
const CLOSE_DELAY_MS = 2000;
const STATUS_COLOURS = { error: ["#fee2e2", "#991b1b"], success: ["#dcfce7", "#166534"] };
const INFO_COLOURS = ["#e0f2fe", "#0369a1"];
const PASSWORD_NOTE = " The password was not applied: encrypting a signed file would break its signature.";

/** @param {string} id @param {string} label @param {string} placeholder @param {{required?: boolean, hint?: string}} [options] */
function field(id, label, placeholder, { required = false, hint } = {}) {
  const group = element("div", { class: "form-group" });
  const caption = element("label", { for: id }, label);
  if (required) {
    const star = element("span", { class: "required-mark", "aria-hidden": "true" }, " *");
    star.style.color = "#dc2626";
    caption.append(star);
  }
  const input = element("input", { type: "text", id, placeholder, autocomplete: "off" });
  group.append(caption, input);
  if (hint) group.append(element("small", { class: "form-hint" }, hint));
  return group;
}

function buildBody(modal) {
  const body = modal.querySelector(".modal-body");
  if (!body || byIdOrNull("signer-name")) return;
  modal.querySelector(".modal-header .close-btn")?.setAttribute("id", "close-digital-sign");
  const status = element("div", { id: "sign-status", class: "sign-status", role: "status" });
  status.hidden = true;
  const buttons = element("div", { class: "modal-buttons" });
  buttons.append(
    element("button", { type: "button", id: "digital-sign-cancel", class: "btn-secondary" }, "Cancel"),
    element("button", { type: "button", id: "digital-sign-apply", class: "btn-primary", disabled: "" }, APPLY_TEXT),
  );
  body.append(
    field("signer-name", "Your Name", "e.g., John Smith", {
      required: true,
      hint: "A self-signed certificate will be generated with this name",
    }),
    field("sign-reason", "Reason (optional)", "e.g., Document approval"),
    field("sign-location", "Location (optional)", "e.g., New York, USA"),
    status,
    buttons,
  );
}

function updateApplyState() {
  const apply = byIdOrNull("digital-sign-apply", HTMLButtonElement);
  if (apply && apply.textContent === APPLY_TEXT)
    apply.disabled = byId("signer-name", HTMLInputElement).value.trim() === "";
}

/** Shows `message` as plain text; "error" and "success" have their colours, anything else the info colours. */
export function showSignStatus(message, type) {
  const status = byIdOrNull("sign-status");
  if (!status) return;
  const [background, color] = STATUS_COLOURS[type] ?? INFO_COLOURS;
  status.textContent = String(message);
  Object.assign(status.style, {
    background,
    color,
    padding: "8px 12px",
    borderRadius: "6px",
    margin: "12px 0",
    whiteSpace: "pre-line",
  });
  status.hidden = false;
}

/** Empties reason and location (the name stays), hides the status and restores the button. */
export function resetSigningModal() {
  byId("sign-reason", HTMLInputElement).value = "";
  byId("sign-location", HTMLInputElement).value = "";
  byId("sign-status").hidden = true;
  byId("digital-sign-apply").textContent = APPLY_TEXT;
  updateApplyState();
}

function hideDialog() {
  byId("digital-sign-modal").style.display = "none";
  resetSigningModal();
}

/** "<name>_signed.pdf" for the loaded file's name ("document" without one), a final ".pdf" of any case removed. */
export function signedFileName(original) {
  const base = (typeof original === "string" && original !== "" ? original : "document").replace(/\.pdf$/i, "");
  return `${base}_signed.pdf`;
}

function earlierNote(earlierSignatures, appended) {
  if (earlierSignatures.length === 0) return "";
  const names = earlierSignatures.join(", ");
  if (appended) return `\nThe earlier signature (${names}) stays valid: the new one was added after it.`;
  return `\nThe document already held a signature (${names}); the export rewrote the file, so it no longer matches it.`;
}

/** The question asked before an edited document that holds signatures is signed. */
export function brokenSignatureQuestion(names) {
  return (
    `This document already holds a signature (${names.join(", ")}). ` +
    "Your changes rewrite the file, so that signature will no longer match it once you sign. Sign anyway?"
  );
}

export const NOT_SIGNED_MESSAGE = "Not signed: the document and its earlier signature were left as they are.";

// The bytes to sign and how: the opened file itself, appended to, when it
// holds a signature and nothing was edited; else the export's output, once
// the user agreed that a signature it holds will no longer match. Answers
// null when the user declined.
async function documentToSign() {
  const unedited = await getUneditedSourcePdfBytes();
  if (unedited && (await signaturesHeldBy(unedited)).length > 0) return { bytes: unedited, appendToFile: true };
  const base64 = await generatePdfForSigning();
  if (!base64) throw new Error("Failed to generate PDF");
  const bytes = base64ToBytes(base64);
  const held = unedited ? [] : await signaturesHeldBy(bytes);
  if (held.length > 0 && !window.confirm(brokenSignatureQuestion(held))) return null;
  return { bytes, appendToFile: false };
}

function usageRightsNote(removed) {
  return removed ? "\nThe form's usage rights were removed: they held only for the file as its issuer saved it." : "";
}

// Saves through the native panel in the desktop program, else downloads;
// answers the status to show.
async function saveSigned(bytes, filename) {
  const api = desktopApi();
  if (isDesktopApp()) {
    const answer = await api.savePdfDialog(bytes, filename);
    if (answer?.success === true) return [`Signed PDF saved to: ${answer.path}`, "success", true];
    if (answer !== null && answer !== undefined) return ["PDF signed but save was cancelled", "info", false];
  }
  await nativeSaveOrDownload(bytes, filename, "PDF", ["pdf"], { root: { document } });
  return [`Signed PDF downloaded as ${filename}`, "success", true];
}

async function signFromDialog() {
  const apply = byIdOrNull("digital-sign-apply", HTMLButtonElement);
  const name = byId("signer-name", HTMLInputElement).value.trim();
  if (name === "") {
    showSignStatus("Please enter your name", "error");
    return;
  }
  localStorage.setItem(SIGNER_NAME_KEY, name);
  apply.disabled = true;
  apply.textContent = "Signing...";
  try {
    showSignStatus("Generating PDF...", "info");
    const passwordAsked = getIsPasswordProtected();
    const toSign = await documentToSign();
    if (!toSign) {
      showSignStatus(NOT_SIGNED_MESSAGE, "info");
      return;
    }
    showSignStatus("Signing PDF with digital signature...", "info");
    const signed = await signDocument(
      toSign.bytes,
      name,
      byId("sign-reason", HTMLInputElement).value,
      byId("sign-location", HTMLInputElement).value,
      { appendToFile: toSign.appendToFile },
    );
    showSignStatus("PDF signed successfully! Downloading...", "success");
    const [message, type, done] = await saveSigned(signed.bytes, signedFileName(getOriginalPDFFilename()));
    const notes = done
      ? `${passwordAsked ? PASSWORD_NOTE : ""}${earlierNote(signed.earlierSignatures, toSign.appendToFile)}${usageRightsNote(signed.usageRightsRemoved)}`
      : "";
    showSignStatus(`${message}${notes}`, type);
    setTimeout(hideDialog, CLOSE_DELAY_MS);
  } catch (error) {
    showSignStatus(`Error: ${error instanceof Error ? error.message : String(error)}`, "error");
  } finally {
    apply.textContent = APPLY_TEXT;
    updateApplyState();
  }
}

function showDialog() {
  byIdOrNull("dropdown-menu")?.classList.remove("show");
  byId("digital-sign-modal").style.display = "block";
  updateApplyState();
}

/** Builds the dialog's body and wires the menu entry, the fields and the buttons (once). */
export function setupDigitalSigningUI() {
  const modal = byIdOrNull("digital-sign-modal");
  if (!modal || modal.dataset.signingReady === "true") return;
  modal.dataset.signingReady = "true";
  buildBody(modal);
  const stored = localStorage.getItem(SIGNER_NAME_KEY);
  if (stored) byId("signer-name", HTMLInputElement).value = stored;
  byId("signer-name").addEventListener("input", updateApplyState);
  byIdOrNull("sign-pdf-btn")?.addEventListener("click", showDialog);
  byIdOrNull("close-digital-sign")?.addEventListener("click", hideDialog);
  byId("digital-sign-cancel").addEventListener("click", hideDialog);
  byId("digital-sign-apply").addEventListener("click", () => signFromDialog());
  modal.addEventListener("click", (event) => {
    if (event.target === modal) hideDialog();
  });
  updateApplyState();
}
