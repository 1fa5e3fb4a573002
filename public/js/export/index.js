// Entry of the export: `installExport` publishes the export functions on
// `window` for the page's other scripts, provides the hooks of the open and
// the editor reset
// and binds the download menu, the Download button, the Lock button
// with its dialog, the split dialog, Print and Export JPG.

import { bytesToBase64, nativeSaveOrDownload } from "./native-save.js";
import { bindDownloadButton } from "./download-button.js";
import { bindDownloadMenu, refreshDownloadFileName } from "./download-menu.js";
import { exportPdfBytes, generatePDF } from "./generate-pdf.js";
import { applyPasswordProtectionToBytes } from "./password.js";
import {
  bindPasswordDialog,
  getIsPasswordProtected,
  keepOpenPassword,
  setIsPasswordProtected,
} from "./password-dialog.js";
import { processEditedSpans } from "./edited-spans.js";
import { buildPendingPiiAnnotationTextOverrides, hasPendingRedactions } from "./text-removals.js";
import { provideHooks } from "../wiring/hooks.js";
import { cropBoxForVisualMargins } from "./compose/placement.js";
import { installSplit } from "./split/index.js";
import { exportPagesAsJpg } from "./jpg-export.js";
import { printDocument } from "./print.js";
import { generatePdfForSigning } from "./pdf-for-signing.js";
import { byId } from "../dom.js";

export { generatePdfForSigning };

/** The export's functions on window. */
export const PUBLISHED_EXPORT_FUNCTIONS = Object.freeze({
  generatePDF,
  hasPendingRedactions,
  generatePdfForSigning,
  nativeSaveOrDownload,
  cropBoxForVisualMargins,
});

/** The export's functions the tests call. */
const TEST_EXPORT_FUNCTIONS = Object.freeze({
  bytesToBase64,
  applyPasswordProtectionToBytes,
  processEditedSpans: (pdf) => processEditedSpans(pdf),
  buildPendingPiiAnnotationTextOverrides: () => buildPendingPiiAnnotationTextOverrides(),
});

/**
 * The export's functions and the Lock's state on the window (re-bound by
 * the Lock button and by the editor's reset, so a live property); the byte
 * helpers for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { ...PUBLISHED_EXPORT_FUNCTIONS },
    live: { isPasswordProtected: { get: getIsPasswordProtected, set: setIsPasswordProtected } },
    testValues: { ...TEST_EXPORT_FUNCTIONS },
  };
}

/** Provides the export's hooks and binds its controls. */
export function installExport() {
  provideHooks({
    clearPasswordProtection: () => setIsPasswordProtected(false),
    keepOpenPassword: (password, permissions) => keepOpenPassword(password, permissions),
    refreshDownloadFileName: () => refreshDownloadFileName(),
  });
  bindDownloadMenu();
  bindDownloadButton({ exportPdf: exportPdfBytes });
  bindPasswordDialog();
  installSplit();
  byId("print-mode").addEventListener("click", () => printDocument());
  byId("jpg-export-btn").addEventListener("click", () => exportPagesAsJpg());
}
