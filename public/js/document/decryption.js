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

/**
 * Whether pdf-lib reads the bytes as encrypted (loaded with encryption
 * ignored). A document pdf-lib cannot load counts as not encrypted; the
 * rendering library judges it later.
 */
export async function isEncryptedPdf(bytes) {
  try {
    const doc = await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
    return doc.isEncrypted === true;
  } catch {
    return false;
  }
}

/** The loader of a decryption engine. None exists here: it always fails. */
export async function loadPdfDecryptEngine() {
  throw new Error(DECRYPTION_UNAVAILABLE);
}

/**
 * Reads `file` and passes its bytes through the decryption step. Answers
 * {bytes (Uint8Array), encrypted}. Plain documents pass unchanged; for an
 * encrypted one the decryption engine's loader is asked, its failure logged
 * as a warning and the bytes passed on as stored. Only a
 * PdfPasswordCancelledError travels on to the caller.
 */
export async function readPdfFileBytesForEditingWithStatus(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!(await isEncryptedPdf(bytes))) return { bytes, encrypted: false };
  try {
    await loadPdfDecryptEngine();
  } catch (error) {
    if (isPasswordCancelled(error)) throw error;
    console.warn(`Decryption of ${file.name} skipped: ${error.message}`);
  }
  return { bytes, encrypted: true };
}

/** The bytes of a PDF file after the decryption step (see readPdfFileBytesForEditingWithStatus). */
export async function readPdfFileBytesForEditing(file) {
  return (await readPdfFileBytesForEditingWithStatus(file)).bytes;
}

/**
 * The bytes of a PDF file that is to be merged or appended: refuses one that
 * is still encrypted after the decryption step with EncryptedPdfNotMergeableError.
 */
export async function readMergeablePdfBytes(file) {
  const { bytes, encrypted } = await readPdfFileBytesForEditingWithStatus(file);
  if (encrypted) throw new EncryptedPdfNotMergeableError(file.name);
  return bytes;
}
