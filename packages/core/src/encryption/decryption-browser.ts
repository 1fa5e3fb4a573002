// Entry of the decryption worker's engine bundle (/lib/encryption/decryption-browser.js).
export { openEncryptedPdf, PdfDecryptionError, type EncryptedPdf } from "./decrypt-pdf";
export { PdfReadError, type ReadProgress } from "./read-budget";
export { precheckStreams, type StreamPrecheck } from "./stream-precheck";
