// Batch outputs reach the user as webview downloads: an object URL opened
// through a link carrying the download name, released afterwards.

const RELEASE_DELAY_MS = 1000;

/** Hands `blob` to the webview as a download named `name`. */
export function downloadBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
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
