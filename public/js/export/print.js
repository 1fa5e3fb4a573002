// Print: the exported document (every edit, and its password when one is
// set) opened from an object URL in a new window, whose print dialog is
// called once it has loaded. In a browser that window is of the page's own
// origin; the desktop host shows it on an origin of its own, which says by
// message that it has loaded and takes the print request by message.

import { getPdfDoc } from "./document-access.js";
import { exportPdfBytes } from "./generate-pdf.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../wiring/user-words.js";

/** The wait after the print window has loaded, so its viewer has drawn the document. */
export const PRINT_DELAY_MS = 500;

const WINDOW_REFUSED = "the print window could not be opened.";
/** What a document window of the desktop host posts once its document has loaded. */
export const DOCUMENT_LOADED_MESSAGE = "quillspan:document-loaded";
/** What asks such a window, from its opener, to open its print dialog. */
export const PRINT_REQUEST_MESSAGE = "quillspan:print";

/** Calls `onLoaded` once, when `printWindow` has loaded its document (by its load event or its message). */
function whenDocumentLoaded(printWindow, onLoaded) {
  let loaded = false;
  const done = () => {
    if (loaded) return;
    loaded = true;
    window.removeEventListener("message", onMessage);
    onLoaded();
  };
  // The load of the blank page a new window starts on is not the document's.
  const showsBlank = () => {
    try {
      return printWindow.location.href === "about:blank";
    } catch {
      return false;
    }
  };
  const onMessage = (event) => {
    if (event.source === printWindow && event.data === DOCUMENT_LOADED_MESSAGE) done();
  };
  window.addEventListener("message", onMessage);
  try {
    printWindow.addEventListener("load", () => {
      if (!showsBlank()) done();
    });
  } catch {
    // A window of another origin: only its message tells.
  }
}

/** Opens the print dialog of `printWindow`: directly on the page's own origin, by message on another. */
function callPrint(printWindow) {
  try {
    printWindow.print();
  } catch {
    printWindow.postMessage(PRINT_REQUEST_MESSAGE, "*");
  }
}

/**
 * The Print button: nothing without a document; otherwise the export is
 * opened in a new window and printed from there. The object URL is kept
 * for that window. A failure is alerted.
 */
export async function printDocument() {
  if (!getPdfDoc()) return;
  showLoadingOverlay("Preparing", "Generating PDF for printing...");
  try {
    const { bytes } = await exportPdfBytes();
    hideLoadingOverlay();
    if (!bytes) return;
    // The print window loads the document from an address: the Blob is made for it now.
    const url = URL.createObjectURL(new Blob([/** @type {BlobPart} */ (bytes)], { type: "application/pdf" }));
    const printWindow = window.open(url, "_blank");
    if (!printWindow) throw new Error(WINDOW_REFUSED);
    whenDocumentLoaded(printWindow, () => setTimeout(() => callPrint(printWindow), PRINT_DELAY_MS));
  } catch (error) {
    hideLoadingOverlay();
    console.error("Print failed:", error);
    window.alert(`Error preparing PDF for printing: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  }
}
