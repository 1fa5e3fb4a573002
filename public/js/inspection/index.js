// Entry of the Inspect & Codes dialog and of the editor bridge it shares:
// `window.QuillspanEditorBridge`, a frozen object of the document tools.

import { elementMaps } from "../elements/element-maps.js";
import { loadCodesModule, scanCodes, setupDocumentToolsUI } from "./dialog.js";
import { ocrBlockReport } from "./reports.js";
import { provideSignatureVerifier, verifySignatures } from "./signature-verifier.js";
import { hooks } from "../wiring/hooks.js";

export { provideSignatureVerifier };

/** The editor bridge: code scans and images, form inspection, signature verification, recognised blocks. */
export function createEditorBridge() {
  return Object.freeze({
    scanCodes,
    inspectForms: async () => hooks.inspectEditorFormData(),
    verifyPdfSignatures: async (bytes) => verifySignatures(bytes),
    collectOcrBlocks: async () => ocrBlockReport(elementMaps.ocrTextBlocks),
    generateQrCodeDataUrl: async (value, options) => (await loadCodesModule()).generateQrCodeDataUrl(value, options),
    generateBarcodeDataUrl: async (value, options) => (await loadCodesModule()).generateBarcodeDataUrl(value, options),
  });
}

/** Wires the dialog. */
export function installInspection() {
  setupDocumentToolsUI();
}

/**
 * The Inspect & Codes dialog's editor bridge.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { QuillspanEditorBridge: createEditorBridge() } };
}
