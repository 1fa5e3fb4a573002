// Print: the exported document (every edit, and its password when one is
// set) opened from an object URL in a new window, whose print dialog is
// called once it has loaded.

import { getPdfDoc } from "./document-access.js";
import { generatePDF } from "./generate-pdf.js";

/** The wait after the print window has loaded, so its viewer has drawn the document. */
export const PRINT_DELAY_MS = 500;

const WINDOW_REFUSED = "the print window could not be opened.";

/**
 * The Print button: nothing without a document; otherwise the export is
 * opened in a new window and printed from there. The object URL is kept
 * for that window. A failure is alerted.
 */
export async function printDocument({ root = globalThis } = {}) {
  if (!getPdfDoc()) return;
  root.showLoadingOverlay?.("Preparing", "Generating PDF for printing...");
  try {
    const { pdfBlob } = await generatePDF();
    root.hideLoadingOverlay?.();
    if (!pdfBlob) return;
    const url = root.URL.createObjectURL(pdfBlob);
    const printWindow = root.open(url, "_blank");
    if (!printWindow) throw new Error(WINDOW_REFUSED);
    printWindow.addEventListener("load", () => {
      root.setTimeout(() => printWindow.print(), PRINT_DELAY_MS);
    });
  } catch (error) {
    root.hideLoadingOverlay?.();
    console.error("Print failed:", error);
    root.alert(`Error preparing PDF for printing: ${error?.message ?? error}`);
  }
}
