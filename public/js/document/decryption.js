// Reading a PDF file for editing, and the decryption of protected files.
// An encrypted PDF is decrypted as it is read, with the empty user
// password when that opens it, else with the password the user types; the
// editor, its exports and the merge and append then only ever see the
// decrypted bytes. The decryption engine is loaded on first use.

import { promptForPdfOpenPassword } from "./password-prompt.js";

/** The user cancelled the open-password prompt; the open ends silently. */
export class PdfPasswordCancelledError extends Error {
  constructor(filename) {
    super(`Password entry cancelled for ${filename || "PDF"}`);
    this.name = "PdfPasswordCancelledError";
  }
}

export const DECRYPTION_UNAVAILABLE = "PDF decryption is not available in the desktop app.";
export const UNLOCKING_TITLE = "Loading Files";
export const UNLOCKING_MESSAGE = "Unlocking PDF...";
// The engine bundle is staged beside the page (build/public/core/), not under js/.
const ENGINE_URL = "/core/index.js";
const ENCRYPT_KEY = "/Encrypt";

/** An encrypted PDF could not be decrypted for a merge or an append. */
export class EncryptedPdfNotMergeableError extends Error {
  constructor(filename) {
    super(
      `"${filename || "PDF"}" is password protected and cannot be combined with other files. ` +
        "Open it on its own to enter its password.",
    );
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

let engine = null;

/**
 * The decryption engine: {openEncryptedPdf, isEncryptedPdf}, loaded once.
 * Rejects with DECRYPTION_UNAVAILABLE when the engine cannot be loaded.
 */
export async function loadPdfDecryptEngine() {
  if (!engine) {
    engine = import(ENGINE_URL)
      .then(({ openEncryptedPdf, isEncryptedPdf }) => {
        if (typeof openEncryptedPdf !== "function") throw new Error(DECRYPTION_UNAVAILABLE);
        return { openEncryptedPdf, isEncryptedPdf };
      })
      .catch((error) => {
        engine = null;
        console.warn("The decryption engine could not be loaded:", error?.message ?? error);
        throw new Error(DECRYPTION_UNAVAILABLE);
      });
  }
  return engine;
}

/**
 * Whether `bytes` may be encrypted: they name an /Encrypt entry somewhere.
 * A plain file almost never does, so it keeps its fast open without
 * being read by pdf-lib first.
 */
export function mayBeEncrypted(bytes) {
  const first = ENCRYPT_KEY.charCodeAt(1);
  for (let at = bytes.indexOf(first, 1); at > 0; at = bytes.indexOf(first, at + 1)) {
    if (bytes[at - 1] !== 0x2f) continue;
    let index = 2;
    while (index < ENCRYPT_KEY.length && bytes[at + index - 1] === ENCRYPT_KEY.charCodeAt(index)) index++;
    if (index === ENCRYPT_KEY.length) return true;
  }
  return false;
}

// Asks for passwords until one opens `encrypted` (the empty user password
// first, without asking). The loading overlay is hidden while the prompt
// is shown and tells that the file is unlocked afterwards. Answers {plain,
// password}: the password typed, or "" when none was asked for.
async function unlockWithPassword(encrypted, filename) {
  const opened = await encrypted.unlock("");
  if (opened) return { plain: opened, password: "" };
  for (let retry = false; ; retry = true) {
    window.hideLoadingOverlay?.();
    const password = await promptForPdfOpenPassword({ filename, retry });
    if (password === null) throw new PdfPasswordCancelledError(filename);
    window.showLoadingOverlay?.(UNLOCKING_TITLE, UNLOCKING_MESSAGE);
    const plain = await encrypted.unlock(password);
    if (plain) return { plain, password };
  }
}

// The engine's reading of bytes that name /Encrypt: null when their
// trailer has none, or when no engine can be loaded (logged as a warning).
async function encryptedDocument(bytes, filename) {
  let decryptor;
  try {
    decryptor = await loadPdfDecryptEngine();
  } catch (error) {
    console.warn(`Decryption of ${filename} skipped: ${error.message}`);
    return null;
  }
  return decryptor.openEncryptedPdf(bytes);
}

/**
 * The decryption step for `bytes`, the bytes of the file named `filename`.
 * Answers {bytes (Uint8Array), encrypted, pdfDoc, password}: `pdfDoc` is
 * pdf-lib's document of `bytes` (null when pdf-lib cannot load them), which
 * holds on to `bytes`, so hand copies to anything else; `password` is the
 * password the user typed to open the file, "" when none was asked for.
 * Plain documents pass unchanged; an encrypted one is decrypted
 * (`encrypted` false), or passed on as stored with `encrypted` true when no
 * engine can be loaded.
 * Rejects with a PdfPasswordCancelledError when the prompt is cancelled and
 * with the engine's reason when the protection is damaged or unknown.
 */
export async function decryptPdfBytesForEditing(bytes, filename) {
  // The engine reads the trailer's /Encrypt as pdf-lib's flag does, and
  // also where pdf-lib cannot read the file: the object streams of an
  // encrypted file are themselves encrypted.
  const encrypted = mayBeEncrypted(bytes) ? await encryptedDocument(bytes, filename) : null;
  if (!encrypted) {
    const pdfDoc = await loadIgnoringEncryption(bytes);
    return { bytes, encrypted: pdfDoc?.isEncrypted === true, pdfDoc, password: "" };
  }
  const { plain, password } = await unlockWithPassword(encrypted, filename);
  return {
    bytes: plain,
    encrypted: false,
    pdfDoc: await window.PDFLib.PDFDocument.load(plain, { updateMetadata: false }),
    password,
  };
}

/** Reads `file` and passes its bytes through the decryption step (see decryptPdfBytesForEditing). */
export async function readPdfFileBytesForEditingWithStatus(file) {
  return decryptPdfBytesForEditing(new Uint8Array(await file.arrayBuffer()), file.name);
}

/**
 * pdf-lib's document of `bytes`, the bytes of `file`, already through the
 * decryption step. The document holds on to `bytes`. Rejects with pdf-lib's
 * error when it cannot read them.
 */
export async function pdfLibDocumentForEditing(file, bytes) {
  const pdfDoc = await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true });
  if (pdfDoc.isEncrypted === true) console.warn(`${file.name} is still encrypted; it opens for viewing only.`);
  return pdfDoc;
}

/** The bytes of a PDF file after the decryption step (see readPdfFileBytesForEditingWithStatus). */
export async function readPdfFileBytesForEditing(file) {
  return (await readPdfFileBytesForEditingWithStatus(file)).bytes;
}

/**
 * A PDF file that is to be merged or appended, after the decryption step:
 * {bytes, pdfDoc, password} as readPdfFileBytesForEditingWithStatus answers
 * them. Refuses a file that is still encrypted with
 * EncryptedPdfNotMergeableError.
 */
export async function readMergeablePdf(file) {
  const { bytes, encrypted, pdfDoc, password } = await readPdfFileBytesForEditingWithStatus(file);
  if (encrypted) throw new EncryptedPdfNotMergeableError(file.name);
  return { bytes, pdfDoc, password };
}
