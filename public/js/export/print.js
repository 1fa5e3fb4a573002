// Print: the exported document (every edit, and its password when one is
// set) opened from an object URL in a new window, whose print dialog is
// called once it has loaded. In a browser that window is of the page's own
// origin; the desktop host shows it on an origin of its own, which says by
// message that it has loaded and takes the print request by message.

import { openBoundedDocument } from "../render/bounded-document.js";
import { isWorkCancelled, throwIfCancelled, withOverlayCancel } from "../render/work-cancel.js";
import { getPdfDoc } from "./document-access.js";
import { exportPassword } from "./password-dialog.js";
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
 * Reads every page of `bytes` as the print window will draw it, each page
 * within the page bound, on a worker of its own (`options` are more
 * getDocument options, such as the password): the print window's viewer
 * has no bound, so a page that would hold it without end is refused here.
 * Rejects with the sentence naming the page, or WorkCancelled.
 */
export async function printPreflight(
  bytes,
  /** @type {{ signal?: AbortSignal | null, lib?: any, limitMs?: number, options?: object }} */ {
    signal = null,
    lib,
    limitMs,
    options,
  } = {},
) {
  const document = await openBoundedDocument(bytes, { signal, lib, limitMs, options });
  try {
    for (let n = 1; n <= document.numPages; n++) {
      await document.onPage(
        n,
        async (page) => {
          await page.getOperatorList({ intent: "print" });
          page.cleanup();
        },
        { action: "prepare for printing", outcome: "stopped the print" },
      );
    }
  } finally {
    document.close();
  }
}

/**
 * The Print button: nothing without a document; otherwise the export,
 * once every page has passed the print check, is opened in a new window
 * and printed from there. The object URL is kept for that window. A
 * failure is alerted; the overlay's Cancel ends the preparation silently.
 */
export async function printDocument() {
  if (!getPdfDoc()) return;
  showLoadingOverlay("Preparing", "Generating PDF for printing...");
  try {
    const bytes = await withOverlayCancel(async (signal) => {
      const { bytes } = await exportPdfBytes();
      throwIfCancelled(signal);
      // A protected export is read with the password it was sealed with.
      const password = exportPassword(document);
      if (bytes) await printPreflight(bytes, { signal, options: password ? { password } : {} });
      return bytes;
    });
    hideLoadingOverlay();
    if (!bytes) return;
    // The print window loads the document from an address: the Blob is made for it now.
    const url = URL.createObjectURL(new Blob([/** @type {BlobPart} */ (bytes)], { type: "application/pdf" }));
    const printWindow = window.open(url, "_blank");
    if (!printWindow) throw new Error(WINDOW_REFUSED);
    whenDocumentLoaded(printWindow, () => setTimeout(() => callPrint(printWindow), PRINT_DELAY_MS));
  } catch (error) {
    hideLoadingOverlay();
    if (isWorkCancelled(error)) return;
    console.error("Print failed:", error);
    window.alert(`Error preparing PDF for printing: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  }
}
