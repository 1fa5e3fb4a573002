// The page image that text recognition sends to the host.

/**
 * The canvas as a PNG file's bytes (a Blob): they cross to the host as
 * bytes, with no base64 text of the image.
 * @param {HTMLCanvasElement} canvas
 * @returns {Promise<Blob>}
 */
export function pngOfCanvas(canvas) {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error("The page image could not be encoded."))),
      "image/png",
    ),
  );
}
