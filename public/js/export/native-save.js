// The one save path of every output file: the native save panel of the
// desktop host through `save_file_dialog`, else (outside the desktop, or
// when the native save fails) a browser download.

import { desktopApi, isDesktopApp, showToast } from "../wiring/classic-globals.js";

const ENCODE_FAILED = "Failed to encode binary data";

/**
 * `bytesLike` (a Blob, an ArrayBuffer, a byte array or a plain array of
 * bytes) as a Blob, for the browser interfaces that take one (object URLs,
 * the data-URL reader); made when one of them needs it.
 */
export function toBlob(bytesLike, type = "") {
  if (bytesLike instanceof Blob) return bytesLike;
  if (bytesLike instanceof ArrayBuffer || ArrayBuffer.isView(bytesLike))
    return new Blob([/** @type {BlobPart} */ (bytesLike)], { type });
  return new Blob([Uint8Array.from(bytesLike ?? [])], { type });
}

// The engine's own encoder of byte arrays, where it has one.
function nativeEncoder() {
  return /** @type {{ toBase64?: (this: Uint8Array) => string }} */ (Uint8Array.prototype).toBase64;
}

/**
 * Standard base64 text (A-Z, a-z, 0-9, "+", "/", "=" padding) of
 * `bytesLike`. Where the engine encodes byte arrays itself
 * (`Uint8Array.prototype.toBase64`) the bytes are encoded in one native
 * call; the webview's data-URL read of a Blob takes seconds for a few
 * megabytes. Elsewhere the bytes go through a Blob read as a data URL.
 * Rejects with the reader's error, or "Failed to encode binary data".
 */
export async function bytesToBase64(bytesLike) {
  const encode = nativeEncoder();
  if (typeof encode === "function") {
    const bytes =
      bytesLike instanceof Blob
        ? new Uint8Array(await bytesLike.arrayBuffer())
        : bytesLike instanceof ArrayBuffer
          ? new Uint8Array(bytesLike)
          : ArrayBuffer.isView(bytesLike)
            ? new Uint8Array(bytesLike.buffer, bytesLike.byteOffset, bytesLike.byteLength)
            : Uint8Array.from(bytesLike ?? []);
    return encode.call(bytes);
  }
  return readAsBase64(toBlob(bytesLike));
}

function readAsBase64(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = String(reader.result);
      const comma = text.indexOf(",");
      resolve(comma === -1 ? text : text.slice(comma + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error(ENCODE_FAILED));
    reader.readAsDataURL(blob);
  });
}

function browserDownload(bytesLike, filename, document) {
  const url = URL.createObjectURL(toBlob(bytesLike));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
  return { saved: true };
}

const SAVE_FAILED_TITLE = "Save failed";
// The event on the window by which the desktop host says what became of a
// download: {url, written, path, reason}.
const DOWNLOAD_SETTLED = "quillspan-download-settled";
// A download of a file in memory is written within moments; a host that
// has not said so by then is taken as not having written it.
const DOWNLOAD_REPORT_MS = 30000;
const NO_REPORT = "the download did not report that it was written";

/** The native save's failure as text: the host rejects with its error text. */
function failureText(error) {
  if (typeof error === "string" && error) return error;
  if (error && typeof error.message === "string" && error.message) return error.message;
  return "Unknown error";
}

/** The notice that the native save failed and where the file went instead. */
function saveFallbackMessage(filename, error) {
  return `"${filename}" could not be saved: ${failureText(error)}. It was downloaded to your downloads folder instead.`;
}

/** The notice that the native save failed and the download in its place too. */
function notSavedMessage(filename, error, downloadReason) {
  return `"${filename}" was not saved: ${failureText(error)}. The download in its place failed too: ${downloadReason}.`;
}

/**
 * Waits for the host's word on the download of `url` ({written, path,
 * reason}), or null when none came within `timeoutMs`. The event is
 * cancelled, so that the host adds no notification of its own.
 * @param {EventTarget} target
 * @param {string} url
 * @param {number} timeoutMs
 * @returns {Promise<{written?: boolean, path?: string, reason?: string} | null>}
 */
function downloadReport(target, url, timeoutMs) {
  return new Promise((resolve) => {
    /** @param {Event} event */
    const listener = (event) => {
      const detail = /** @type {CustomEvent} */ (event).detail;
      if (typeof detail?.url !== "string" || detail.url.split("#")[0] !== url) return;
      event.preventDefault();
      finish(detail);
    };
    const timer = setTimeout(() => finish(null), timeoutMs);
    /** @param {any} report */
    function finish(report) {
      clearTimeout(timer);
      target.removeEventListener(DOWNLOAD_SETTLED, listener);
      resolve(report);
    }
    target.addEventListener(DOWNLOAD_SETTLED, listener);
  });
}

/**
 * The fallback after a failed native save of `blob` as `filename`: a
 * browser download, whose outcome the host reports, then one notification
 * that stays until closed. Written: the native error, the file and the
 * downloads folder it went to instead (answers {saved: true}). Not written
 * (or no word from the host in time): that the file was not saved, with the
 * native error and the download's (answers {saved: false}).
 */
/**
 * @param {Blob | ArrayBuffer | ArrayBufferView | ArrayLike<number>} blob
 * @param {string} filename
 * @param {unknown} error
 * @param {{document?: Document}} [options]
 */
async function downloadAfterFailedSave(blob, filename, error, { document = globalThis.document } = {}) {
  console.error("The native save failed; downloading instead:", error);
  const target = document.defaultView ?? globalThis;
  const url = URL.createObjectURL(toBlob(blob));
  const report = downloadReport(target, url, DOWNLOAD_REPORT_MS);
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
  const settled = await report;
  const options = { title: SAVE_FAILED_TITLE, autoDismiss: false };
  if (settled?.written === true) {
    showToast(saveFallbackMessage(filename, error), "error", options);
    return { saved: true };
  }
  const reason = settled ? String(settled.reason || "it was not written") : NO_REPORT;
  showToast(notSavedMessage(filename, error, reason), "error", options);
  return { saved: false };
}

/**
 * Saves `blob` (a Blob, ArrayBuffer, byte array or plain array of bytes) as
 * `filename`. On the desktop host through the native save panel with the
 * filter `filterName` and `extensions` (without dots): {saved: true, path}
 * when written, {saved: false, cancelled: true} when the panel was
 * cancelled. The bytes cross to the host as they are given: no text copy,
 * and no Blob made of bytes the page holds. A failing native save falls
 * back to a browser download ({saved: true} once the host reports it
 * written, else {saved: false}), and tells the user in a notification that
 * stays until closed: the error, the file's name, and that it went to the
 * downloads folder, or that it was not saved at all and why the download
 * failed too. Outside the desktop the file is a browser download ({saved:
 * true}). `root.document` is the page's document.
 * @param {Blob | ArrayBuffer | ArrayBufferView | ArrayLike<number>} blob
 * @param {string} filename
 * @param {string} filterName
 * @param {string[]} extensions
 * @param {{root?: {document: Document}}} [options]
 */
export async function nativeSaveOrDownload(blob, filename, filterName, extensions, { root = globalThis } = {}) {
  const { document } = root;
  if (isDesktopApp()) {
    try {
      const data =
        blob instanceof Blob || blob instanceof ArrayBuffer || ArrayBuffer.isView(blob)
          ? blob
          : Uint8Array.from(blob ?? []);
      const answer = await desktopApi().saveFileDialog(data, filename, filterName, extensions);
      return answer?.success === true ? { saved: true, path: answer.path } : { saved: false, cancelled: true };
    } catch (error) {
      return await downloadAfterFailedSave(blob, filename, error, { document });
    }
  }
  return browserDownload(blob, filename, document);
}
