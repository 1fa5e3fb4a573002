// Entry of the redaction engine bundle (/lib/zez-aduz/redaction-browser.js),
// loaded by the redaction worker: the redaction's entry, and the foundation
// calls through which the bundle's own checks load, save and parse a PDF
// and answer a worker request with the bundled PDF library.
export { redactPdfRectanglesStructurallyBrowser } from "./browser/redaction-entry";
export { PdfEngineError } from "./contracts/engine-error";
export { answerEngineRequest, redactionWorkerShape } from "./contracts/worker-entry";
export { loadPdfDocument, savePdfNextDocument } from "./document/pdf-document";
export { parseContentStreamOperations } from "./operations/operations";
