// Reading a PDF file for editing, and what happens to encrypted files. The
// program carries no PDF decryption engine: an encrypted PDF opened alone
// goes on encrypted, and the rendering library asks for its password. Pages
// cannot be copied out of an encrypted file without decrypting them, so the
// merge and the append refuse encrypted files instead of copying pages that
// would be unreadable.

/** The user cancelled the open-password prompt; the open ends silently. */
export class PdfPasswordCancelledError extends Error {
  constructor(filename) {
    super(`Password entry cancelled for ${filename || "PDF"}`);
    this.name = "PdfPasswordCancelledError";
  }
}

export const DECRYPTION_UNAVAILABLE = "PDF decryption is not available in the desktop app.";

/** An encrypted PDF was chosen for a merge or an append. */
export class EncryptedPdfNotMergeableError extends Error {
  constructor(filename) {
    super(`"${filename || "PDF"}" is password protected and cannot be combined with other files. ` +
      "Open it on its own to enter its password.");
    this.name = "EncryptedPdfNotMergeableError";
  }
}

/** True when `error` is a cancelled password prompt. */
export function isPasswordCancelled(error) {
  return error?.name === "PdfPasswordCancelledError";
}

// pdf-lib's document of the bytes, loaded with encryption ignored; null when
// pdf-lib cannot load them (the rendering library judges them later).
async function loadIgnoringEncryption(bytes) {
  try {
    return await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true });
  } catch {
    return null;
  }
}

/** The loader of a decryption engine. None exists here: it always fails. */
export async function loadPdfDecryptEngine() {
  throw new Error(DECRYPTION_UNAVAILABLE);
}

// The decryption step for a document pdf-lib read as encrypted: the
// decryption engine's loader is asked, its failure logged as a warning.
// Only a PdfPasswordCancelledError travels on.
async function tryDecryptionEngine(file) {
  try {
    await loadPdfDecryptEngine();
  } catch (error) {
    if (isPasswordCancelled(error)) throw error;
    console.warn(`Decryption of ${file.name} skipped: ${error.message}`);
  }
}

/**
 * Reads `file` and passes its bytes through the decryption step. Answers
 * {bytes (Uint8Array), encrypted, pdfDoc}: `pdfDoc` is pdf-lib's document
 * of `bytes` (loaded with encryption ignored; null when pdf-lib cannot load
 * them), which holds on to `bytes`, so hand copies to anything else. Plain
 * documents pass unchanged; for an encrypted one the decryption engine's
 * loader is asked, its failure logged as a warning and the bytes passed on
 * as stored. Only a PdfPasswordCancelledError travels on to the caller.
 */
export async function readPdfFileBytesForEditingWithStatus(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const pdfDoc = await loadIgnoringEncryption(bytes);
  if (pdfDoc?.isEncrypted !== true) return { bytes, encrypted: false, pdfDoc };
  await tryDecryptionEngine(file);
  return { bytes, encrypted: true, pdfDoc };
}

/**
 * pdf-lib's document of `bytes`, the bytes of `file`, after the decryption
 * step (as readPdfFileBytesForEditingWithStatus, for bytes already read).
 * The document holds on to `bytes`. Rejects with pdf-lib's error when it
 * cannot read them, or with a PdfPasswordCancelledError.
 */
export async function pdfLibDocumentForEditing(file, bytes) {
  const pdfDoc = await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true });
  if (pdfDoc.isEncrypted === true) await tryDecryptionEngine(file);
  return pdfDoc;
}

/** The bytes of a PDF file after the decryption step (see readPdfFileBytesForEditingWithStatus). */
export async function readPdfFileBytesForEditing(file) {
  return (await readPdfFileBytesForEditingWithStatus(file)).bytes;
}

/**
 * A PDF file that is to be merged or appended, after the decryption step:
 * {bytes, pdfDoc} as readPdfFileBytesForEditingWithStatus answers them.
 * Refuses a file that is still encrypted with EncryptedPdfNotMergeableError.
 */
export async function readMergeablePdf(file) {
  const { bytes, encrypted, pdfDoc } = await readPdfFileBytesForEditingWithStatus(file);
  if (encrypted) throw new EncryptedPdfNotMergeableError(file.name);
  return { bytes, pdfDoc };
}
