// Batch outputs reach the user as webview downloads: an object URL opened
// through a link carrying the download name, released afterwards.

const RELEASE_DELAY_MS = 1000;
// The mark on a download's address that asks the desktop host for its save
// panel; the fragment is not part of what the object URL names.
export const ASK_WHERE_MARK = "#quillspan-save-as";

/**
 * Hands `blob` to the webview as a download named `name`; with `ask` (a
 * download the user's press started) the desktop host asks where to save.
 */
export function downloadBlob(blob, name, { ask = false } = {}) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = ask ? `${url}${ASK_WHERE_MARK}` : url;
  link.download = String(name);
  link.hidden = true;
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has started from the URL by then; a later release lets a slow start finish.
    setTimeout(() => URL.revokeObjectURL(url), RELEASE_DELAY_MS);
  }
}
