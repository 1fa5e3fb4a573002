// Entry of the Inspect & Codes dialog and of the editor bridge it shares:
// `window.QuillspanEditorBridge`, a frozen object of the document tools.

import { elementMaps } from "../elements/element-maps.js";
import { loadCodesModule, scanCodes, setupDocumentToolsUI } from "./dialog.js";
import { ocrBlockReport } from "./reports.js";

const NO_VERIFIER = "Signature verification is not part of this build.";
let signatureVerifier = null;

/** Sets the function behind the bridge's `verifyPdfSignatures(bytes)`. */
export function provideSignatureVerifier(verify) {
  signatureVerifier = verify;
}

function inspectForms() {
  if (typeof window.inspectEditorFormData !== "function") throw new Error("The form inspection bridge is unavailable.");
  return window.inspectEditorFormData();
}

/** The editor bridge: code scans and images, form inspection, signature verification, recognised blocks. */
export function createEditorBridge() {
  return Object.freeze({
    scanCodes,
    inspectForms: async () => inspectForms(),
    verifyPdfSignatures: async (bytes) => {
      if (!signatureVerifier) throw new Error(NO_VERIFIER);
      return signatureVerifier(bytes);
    },
    collectOcrBlocks: async () => ocrBlockReport(elementMaps.ocrTextBlocks),
    generateQrCodeDataUrl: async (value, options) => (await loadCodesModule()).generateQrCodeDataUrl(value, options),
    generateBarcodeDataUrl: async (value, options) => (await loadCodesModule()).generateBarcodeDataUrl(value, options),
  });
}

/** Wires the dialog and publishes the bridge. */
export function installInspection() {
  setupDocumentToolsUI();
  Object.defineProperty(window, "QuillspanEditorBridge", { value: createEditorBridge(), enumerable: true });
}
