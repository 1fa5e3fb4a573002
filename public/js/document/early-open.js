// The rendering library's open of a chosen PDF, started as soon as its bytes
// are read. The editor then reads the same bytes with pdf-lib on the main
// thread; meanwhile the library parses them in its worker, so that when
// `loadPdf` opens the document it takes over an open that is done or well
// under way instead of starting one. Nothing is shown from the early open
// itself: a password request waits until `loadPdf` takes it over, and an
// early open that is not taken over is destroyed.

import { clonePdfByteArray } from "../elements/pdf-bytes.js";
import { createPdfJsDocumentOptions, ensurePdfJsWorkerWarm, getPdfjsLib } from "../render/pdfjs-setup.js";

/** The options of every open of a document to edit (the early one and loadPdf's). */
export const EDITING_OPEN_OPTIONS = Object.freeze({ enableAnnotationStorage: true, enableXfa: false });

let early = null;

// Compared four bytes at a time where both arrays allow it: a document of
// megabytes is compared on the way to its first page.
function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  let start = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const words = a.length >> 2;
    const wa = new Uint32Array(a.buffer, a.byteOffset, words);
    const wb = new Uint32Array(b.buffer, b.byteOffset, words);
    for (let i = 0; i < words; i++) if (wa[i] !== wb[i]) return false;
    start = words << 2;
  }
  for (let i = start; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Destroys the early open that was not taken over, if any. */
export function discardEarlyOpen() {
  const entry = early;
  early = null;
  entry?.task.destroy().catch(() => {});
}

/**
 * Starts the library's open of a copy of `bytes` (a Uint8Array) on the
 * shared worker, replacing an earlier one. Does nothing when the library
 * is missing; a failure to start is left for loadPdf's own open to meet.
 */
export function startEarlyOpen(bytes) {
  discardEarlyOpen();
  const lib = getPdfjsLib();
  if (!lib || !(bytes instanceof Uint8Array)) return;
  try {
    const worker = ensurePdfJsWorkerWarm();
    // The open is handed the library's worker object for the shared port
    // rather than letting it take one itself: a loading task destroys the
    // worker object it took, and on the shared port that object is the one
    // every other document and the next open use.
    const shared = worker ? { worker: lib.PDFWorker.create({ port: worker }) } : {};
    const task = lib.getDocument(
      createPdfJsDocumentOptions({ data: clonePdfByteArray(bytes), ...EDITING_OPEN_OPTIONS, ...shared }),
    );
    /** @typedef {(updatePassword: (password: string) => void, reason: number) => void} PasswordHandler */
    /** @type {{ bytes: unknown, task: typeof task, worker: unknown, passwordRequest: { updatePassword: (password: string) => void, reason: number } | null, onPassword: PasswordHandler | null }} */
    const entry = { bytes, task, worker, passwordRequest: null, onPassword: null };
    // Held until loadPdf takes the open over and installs its prompt.
    task.onPassword = (updatePassword, reason) => {
      if (entry.onPassword) entry.onPassword(updatePassword, reason);
      else entry.passwordRequest = { updatePassword, reason };
    };
    task.promise.catch(() => {});
    early = entry;
  } catch (error) {
    console.warn("The rendering library could not start opening the document early:", error);
  }
}

/**
 * The early open of `bytes` for loadPdf to take over: {task, takeOver(onPassword)},
 * where takeOver installs the password handler (and replays a request that
 * came before). Answers null, and destroys the early open, when there is
 * none for these bytes or it runs on a worker that was replaced since.
 */
export function takeEarlyOpen(bytes) {
  const entry = early;
  early = null;
  if (!entry) return null;
  const lib = getPdfjsLib();
  const current = lib?.GlobalWorkerOptions.workerPort ?? null;
  if (entry.worker !== current || !sameBytes(entry.bytes, bytes)) {
    entry.task.destroy().catch(() => {});
    return null;
  }
  return {
    task: entry.task,
    takeOver(onPassword) {
      entry.onPassword = onPassword;
      const pending = entry.passwordRequest;
      entry.passwordRequest = null;
      if (pending) onPassword(pending.updatePassword, pending.reason);
    },
  };
}
