// The Export Word button: the bytes chosen, converted to .docx by the
// conversion module with the page's pdf.js and docx library, and saved as
// "<name>.docx". A file the open document needed a password for is
// converted from the open document (or, with redactions pending, from the
// export opened with the password asked again).

import { promptForPdfOpenPassword } from "../document/password-prompt.js";
import { generatePDF } from "../export/generate-pdf.js";
import { nativeSaveOrDownload } from "../export/native-save.js";
import { hasPendingRedactions } from "../export/text-removals.js";
import { openBoundedDocument } from "../render/bounded-document.js";
import { getPdfjsLib } from "../render/pdfjs-setup.js";
import { isWorkCancelled, throwIfCancelled, withOverlayCancel } from "../render/work-cancel.js";
import { withinPageLimit } from "../render/page-limit.js";
import { getCurrentPdf, getPdfDoc } from "../state/loaded-state.js";
import { createImageBlobFromRef } from "./image-files.js";
import { chooseDocxSourceBytes } from "./word-source.js";
import { getOriginalPDFFilename } from "../state/document-name.js";
import { undrawableImageRefusal } from "../export/undrawable-images.js";
import { hideLoadingOverlay, showLoadingOverlay, showToast } from "../wiring/classic-globals.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../wiring/user-words.js";

const DONE_MS = 1500;
const ERROR_MS = 2000;
const PDF_SUFFIX = /\.pdf$/i;

let conversionModule = null;

// pdf.js creates promises with Promise.withResolvers; a webview without a
// working one gets a plain version before the conversion loads.
export function ensurePromiseWithResolvers(PromiseClass = Promise) {
  try {
    const probe = PromiseClass.withResolvers?.();
    if (
      probe &&
      typeof probe.resolve === "function" &&
      typeof probe.reject === "function" &&
      probe.promise instanceof PromiseClass
    )
      return;
  } catch {
    // Broken: replaced below.
  }
  PromiseClass.withResolvers = function withResolvers() {
    let resolve;
    let reject;
    const promise = new PromiseClass((yes, no) => {
      resolve = yes;
      reject = no;
    });
    return { promise, resolve, reject };
  };
}

function loadConversion() {
  ensurePromiseWithResolvers();
  conversionModule ??= import("/js/pdf_to_docx.js").catch((error) => {
    conversionModule = null;
    throw error;
  });
  return conversionModule;
}

/** The saved name: the Download button's (`saveButton`) stored name, else the file's, else "document.pdf", as ".docx". */
export function docxFileName(saveButton) {
  const stored = saveButton?.dataset.filename;
  const name = stored || getOriginalPDFFilename() || "document.pdf";
  return `${String(name).replace(PDF_SUFFIX, "")}.docx`;
}

/** The name of the file written: the one chosen in the save panel when it asked, else `suggested`. */
export function savedFileName(outcome, suggested) {
  const path = typeof outcome?.path === "string" ? outcome.path : "";
  const name = path.split(/[\\/]/).pop();
  return name || suggested;
}

async function pngBytes(image) {
  const blob = await createImageBlobFromRef(image, "png");
  return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
}

const isPasswordError = (error) => error?.name === "PasswordException";

// Converts the bytes, opened on a worker of their own under the page bound
// and the overlay's Cancel (`signal`); encrypted bytes are opened with the
// password asked again.
async function convert(bytes, signal) {
  const { convertPdfDataToDocx } = await loadConversion();
  throwIfCancelled(signal);
  const run = async (options) => {
    throwIfCancelled(signal);
    const document = await openBoundedDocument(bytes, { signal, options });
    try {
      return await convertPdfDataToDocx(
        { pdfDocument: document.pdf },
        {
          pdfjs: getPdfjsLib(),
          docx: /** @type {any} */ (window).docx,
          encodeImage: pngBytes,
          // A Word document without one of the pages is not the document: the export stops.
          boundPage: (n, read) => document.within(n, read, { action: "convert", outcome: "stopped the Word export" }),
        },
      );
    } finally {
      document.close();
    }
  };
  try {
    return await run({});
  } catch (error) {
    if (!isPasswordError(error)) throw error;
    // Bytes still encrypted (no decryption engine): the open document,
    // which has the password, is read on the page area's worker; ending
    // that worker would close the document, so its pages are bounded in
    // time only.
    if (!hasPendingRedactions() && getCurrentPdf()) {
      return convertPdfDataToDocx(
        { pdfDocument: getCurrentPdf() },
        {
          pdfjs: getPdfjsLib(),
          docx: /** @type {any} */ (window).docx,
          encodeImage: pngBytes,
          boundPage: (_n, read) => withinPageLimit(read()),
        },
      );
    }
    const password = await promptForPdfOpenPassword({ filename: getOriginalPDFFilename() });
    if (password === null) throw new Error("The password is needed to convert this document.");
    return run({ password });
  }
}

function showButton(button, text, spinner = false) {
  const { ownerDocument } = button;
  const label = ownerDocument.createElement("span");
  label.className = "btn-label";
  label.textContent = text;
  const parts = [label];
  if (spinner) {
    const spin = ownerDocument.createElement("span");
    spin.className = "save-spinner";
    spin.setAttribute("aria-hidden", "true");
    parts.unshift(spin);
  }
  button.replaceChildren(...parts);
}

/** The Export Word button's click. */
export async function exportToWord() {
  if (!getPdfDoc()) return;
  const button = /** @type {HTMLButtonElement} */ (document.getElementById("docx-export-btn"));
  const content = [...button.childNodes].map((node) => node.cloneNode(true));
  const restore = () => {
    button.replaceChildren(...content);
    button.disabled = false;
  };
  button.disabled = true;
  showButton(button, "Converting...", true);
  showLoadingOverlay("Converting to Word", "Preparing your document...");
  try {
    const { docxBlob } = await withOverlayCancel(async (signal) => {
      const bytes = await chooseDocxSourceBytes({ generatePDF, hasPendingRedactions });
      throwIfCancelled(signal);
      // The Word document would lack an image that the library leaves out.
      const refusal = undrawableImageRefusal(getPdfDoc(), "a Word document");
      if (refusal) throw new Error(refusal);
      showButton(button, "Processing...", true);
      const message = document.getElementById("loading-message");
      if (message) message.textContent = "Converting pages to Word. Large PDFs can take a minute...";
      return convert(bytes, signal);
    });
    const name = docxFileName(document.getElementById("save-btn"));
    hideLoadingOverlay();
    const outcome = await nativeSaveOrDownload(docxBlob, name, "Word Documents", ["docx"]);
    if (!outcome?.cancelled) showToast(`Saved ${savedFileName(outcome, name)}`, "success", { title: "Export Word" });
    showButton(button, "Done!");
    setTimeout(restore, DONE_MS);
  } catch (error) {
    hideLoadingOverlay();
    if (isWorkCancelled(error)) {
      restore();
      return;
    }
    console.error("Word export failed:", error);
    showButton(button, "Error");
    setTimeout(restore, ERROR_MS);
    window.alert(`Failed to convert to DOCX: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  }
}
