// Reading a PDF file for editing, and the decryption of protected files.
// An encrypted PDF is decrypted as it is read, with the empty user
// password when that opens it, else with the password the user types; the
// editor, its exports and the merge and append then only ever see the
// decrypted bytes. The decryption engine runs in a worker of its own for
// each file, so the page stays responsive: the loading overlay shows how
// far it is and a Cancel, and a refusal or a worker past its time ends
// the read with a sentence while the open document stays as it was.

import { promptForPdfOpenPassword } from "./password-prompt.js";
import { engineWorkerUrl } from "../render/engine-workers.js";
import { DECRYPTION_WORKER_PATH } from "../served-paths.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";

/** The user cancelled the open-password prompt; the open ends silently. */
export class PdfPasswordCancelledError extends Error {
  constructor(filename) {
    super(`Password entry cancelled for ${filename || "PDF"}`);
    this.name = "PdfPasswordCancelledError";
  }
}

/** The user cancelled the reading of a protected file; the open ends silently. */
export class PdfReadCancelledError extends Error {
  constructor(filename) {
    super(`Reading cancelled for ${filename || "PDF"}`);
    this.name = "PdfReadCancelledError";
  }
}

/** The decryption worker refused the file, stopped, or passed its time. */
export class PdfDecryptionRefusedError extends Error {
  constructor(message) {
    super(message);
    this.name = "PdfDecryptionRefusedError";
  }
}

export const DECRYPTION_UNAVAILABLE = "PDF decryption is not available in the desktop app.";
export const UNLOCKING_TITLE = "Loading Files";
export const UNLOCKING_MESSAGE = "Unlocking PDF...";
const ENCRYPT_KEY = "/Encrypt";
const MEBIBYTE = 1024 * 1024;
// The worker's engine refuses past its own budget (5 s and 3 s of work per
// MiB); the page ends a worker that has not answered by twice that, which
// only a worker that stopped or hangs reaches.
const WATCHDOG_FIXED_MS = 10_000;
const WATCHDOG_MS_PER_MEBIBYTE = 6000;

/** The time the page gives a worker that reads `length` bytes of a file before ending it. */
export function readingWatchdogMs(length) {
  return WATCHDOG_FIXED_MS + (WATCHDOG_MS_PER_MEBIBYTE * length) / MEBIBYTE;
}
const PROGRESS_PHASES = Object.freeze({ reading: "Reading protected PDF", decrypting: "Decrypting PDF" });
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

/** True when `error` is a cancelled password prompt or a cancelled read: the open ends silently. */
export function isPasswordCancelled(error) {
  return error?.name === "PdfPasswordCancelledError" || error?.name === "PdfReadCancelledError";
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

// The overlay's message line and its Cancel button, while a worker reads.
function overlayCancel(onCancel) {
  const button = document.getElementById("loading-cancel");
  if (!button) return () => {};
  button.hidden = false;
  button.onclick = onCancel;
  return () => {
    button.hidden = true;
    button.onclick = null;
  };
}

function showProgress({ phase, fraction }) {
  const line = document.getElementById("loading-message");
  const label = PROGRESS_PHASES[phase];
  if (line && label) line.textContent = `${label}... ${Math.floor(Math.min(1, Math.max(0, fraction)) * 100)}%`;
}

// One worker started ahead of need, its engine loaded: every open checks
// the file's streams in a decryption worker, and starting one and loading
// its engine would otherwise come before the first page each time.
let spareWorker = null;

function newDecryptionWorker() {
  return new Worker(engineWorkerUrl(DECRYPTION_WORKER_PATH), { name: "decryption" });
}

/** Starts the spare decryption worker when there is none, and has it load its engine. */
export function warmDecryptionWorker() {
  if (spareWorker) return;
  try {
    spareWorker = newDecryptionWorker();
    spareWorker.postMessage({ type: "warm" });
  } catch (error) {
    spareWorker = null;
    console.warn("The decryption worker could not be started ahead of need:", error);
  }
}

/**
 * A decryption worker holding one file: `request(message, transfer)`
 * answers the worker's reply to one request, rejecting with a
 * PdfDecryptionRefusedError on a refusal, a worker error or a worker that
 * passes `watchdogMs`, and with a PdfReadCancelledError when the overlay's
 * Cancel is pressed; `close()` ends the worker.
 */
export function startDecryptionWorker(filename, watchdogMs) {
  const worker = spareWorker ?? newDecryptionWorker();
  spareWorker = null;
  let closed = false;
  const close = () => {
    closed = true;
    worker.terminate();
  };
  function request(message, transfer = []) {
    if (closed) return Promise.reject(new PdfDecryptionRefusedError(DECRYPTION_UNAVAILABLE));
    return new Promise((resolve, reject) => {
      let hideCancel = () => {};
      const end = (settle, value) => {
        clearTimeout(watchdog);
        hideCancel();
        worker.onmessage = null;
        worker.onerror = null;
        settle(value);
      };
      const fail = (error) => {
        close();
        end(reject, error);
      };
      const watchdog = setTimeout(
        () =>
          fail(
            new PdfDecryptionRefusedError(
              `"${filename || "PDF"}" could not be read: reading it took longer than ${Math.round(watchdogMs / 1000)} s.`,
            ),
          ),
        watchdogMs,
      );
      hideCancel = overlayCancel(() => fail(new PdfReadCancelledError(filename)));
      worker.onmessage = (event) => {
        const data = event.data;
        if (data?.type === "progress") showProgress(data);
        else if (data?.type === "refused") fail(new PdfDecryptionRefusedError(data.message));
        else end(resolve, data);
      };
      worker.onerror = (event) => {
        event.preventDefault?.();
        fail(
          new PdfDecryptionRefusedError(
            `"${filename || "PDF"}" could not be read: the decryption stopped (${event?.message || "the worker ended"}).`,
          ),
        );
      };
      worker.postMessage(message, transfer);
    });
  }
  return { request, close };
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
    hideLoadingOverlay();
    const password = await promptForPdfOpenPassword({ filename, retry });
    if (password === null) throw new PdfPasswordCancelledError(filename);
    showLoadingOverlay(UNLOCKING_TITLE, UNLOCKING_MESSAGE);
    const plain = await encrypted.unlock(password);
    if (plain) return { plain, password };
  }
}

/**
 * The decryption worker's reading of bytes that name /Encrypt: null when
 * their trailer has none, else {permissions (the /P flags), unlock(password)
 * → decrypted bytes or null, close()}. The worker reads a copy, so `bytes` stay the caller's. Rejects
 * as startDecryptionWorker's requests do.
 */
async function encryptedDocument(bytes, filename) {
  const worker = startDecryptionWorker(filename, readingWatchdogMs(bytes.length));
  let opened;
  try {
    const copy = bytes.slice();
    opened = await worker.request({ type: "open", bytes: copy.buffer }, [copy.buffer]);
    if (opened?.type !== "locked") {
      worker.close();
      return null;
    }
  } catch (error) {
    worker.close();
    // Without an engine the bytes pass on as stored, for viewing only.
    if (error?.message !== DECRYPTION_UNAVAILABLE) throw error;
    console.warn(`Decryption of ${filename} skipped: ${error.message}`);
    return null;
  }
  return {
    permissions: Number.isInteger(opened.permissions) ? opened.permissions : null,
    async unlock(password) {
      const reply = await worker.request({ type: "unlock", password });
      if (reply?.type !== "unlocked") return null;
      worker.close();
      return new Uint8Array(reply.bytes, reply.offset ?? 0, reply.length);
    },
    close: worker.close,
  };
}

/**
 * The decryption step for `bytes`, the bytes of the file named `filename`.
 * Answers {bytes (Uint8Array), encrypted, pdfDoc, password, permissions}: `pdfDoc` is
 * pdf-lib's document of `bytes` (null when pdf-lib cannot load them), which
 * holds on to `bytes`, so hand copies to anything else; `password` is the
 * password the user typed to open the file, "" when none was asked for;
 * `permissions` the /P flags of a decrypted file's protection, else null.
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
    return { bytes, encrypted: pdfDoc?.isEncrypted === true, pdfDoc, password: "", permissions: null };
  }
  let unlocked;
  try {
    unlocked = await unlockWithPassword(encrypted, filename);
  } finally {
    encrypted.close();
  }
  const { plain, password } = unlocked;
  return {
    bytes: plain,
    encrypted: false,
    pdfDoc: await window.PDFLib.PDFDocument.load(plain, { updateMetadata: false }),
    password,
    permissions: encrypted.permissions,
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
