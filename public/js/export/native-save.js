// The one save path of every output file: the native save panel of the
// desktop host through `save_file_dialog`, else (outside the desktop, or
// when the native save fails) a browser download.

const ENCODE_FAILED = "Failed to encode binary data";

/** `bytesLike` (a Blob, an ArrayBuffer, a byte array or a plain array of bytes) as a Blob. */
export function toBlob(bytesLike, type = "") {
  if (bytesLike instanceof Blob) return bytesLike;
  if (bytesLike instanceof ArrayBuffer || ArrayBuffer.isView(bytesLike)) return new Blob([bytesLike], { type });
  return new Blob([Uint8Array.from(bytesLike ?? [])], { type });
}

/**
 * Standard base64 text (A-Z, a-z, 0-9, "+", "/", "=" padding) of
 * `bytesLike`. The bytes go through a Blob read as a data URL, which keeps
 * memory flat for files of any size (no large character string is built).
 * Rejects with the reader's error, or "Failed to encode binary data".
 */
export function bytesToBase64(bytesLike) {
  const blob = toBlob(bytesLike);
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

function browserDownload(blob, filename, document) {
  const url = URL.createObjectURL(blob);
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

/**
 * Saves `blob` (a Blob, ArrayBuffer, byte array or plain array of bytes) as
 * `filename`. On the desktop host through the native save panel with the
 * filter `filterName` and `extensions` (without dots): {saved: true, path}
 * when written, {saved: false, cancelled: true} when the panel was
 * cancelled. A failing native save is logged and falls back to a browser
 * download, as outside the desktop: {saved: true}.
 */
export async function nativeSaveOrDownload(blob, filename, filterName, extensions, { root = globalThis } = {}) {
  const data = toBlob(blob);
  if (root.isDesktopApp === true) {
    try {
      const answer = await root.DesktopAPI.saveFileDialog(await bytesToBase64(data), filename, filterName, extensions);
      return answer?.success === true ? { saved: true, path: answer.path } : { saved: false, cancelled: true };
    } catch (error) {
      console.error("The native save failed; downloading instead:", error);
    }
  }
  return browserDownload(data, filename, root.document);
}
