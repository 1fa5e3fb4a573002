// Byte helpers shared by the document state and every output: private
// copies of document bytes and the PDF header test. A leaf module: it
// imports nothing and touches no DOM.

/** "%PDF-": the five bytes every PDF file begins with. */
export const PDF_HEADER = Object.freeze([0x25, 0x50, 0x44, 0x46, 0x2d]);

/**
 * A fresh Uint8Array copied from a byte array, an ArrayBuffer or any typed
 * view (only the view's own bytes). Null for anything else. The copy lets
 * the rendering library take over (detach) the buffer it is handed.
 * @overload
 * @param {ArrayBuffer | ArrayBufferView} value
 * @returns {Uint8Array}
 */
/**
 * @overload
 * @param {unknown} value
 * @returns {Uint8Array | null}
 */
/**
 * @param {unknown} value
 * @returns {Uint8Array | null}
 */
export function clonePdfByteArray(value) {
  if (value instanceof ArrayBuffer) return new Uint8Array(value.slice(0));
  if (ArrayBuffer.isView(value)) {
    return new Uint8Array(value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength));
  }
  return null;
}

/** True when `value` (bytes or a view) has at least 5 bytes and begins with "%PDF-". */
export function looksLikePdfData(value) {
  const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : value;
  if (!ArrayBuffer.isView(bytes)) return false;
  const view = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.length < PDF_HEADER.length) return false;
  return PDF_HEADER.every((byte, index) => view[index] === byte);
}

/** Readers find the header within the first 1024 bytes of a file. */
export const HEADER_SEARCH_BYTES = 1024;

/**
 * `bytes` (a Uint8Array) from its "%PDF-" header on: the same array when
 * it begins with the header or holds none within its first
 * HEADER_SEARCH_BYTES bytes, else a copy without the bytes before it (junk
 * that readers skip, and that every later step would take for a file
 * that is not a PDF).
 */
export function fromPdfHeader(bytes) {
  const last = Math.min(bytes.length - PDF_HEADER.length, HEADER_SEARCH_BYTES - PDF_HEADER.length);
  for (let start = 0; start <= last; start += 1) {
    if (PDF_HEADER.every((byte, index) => bytes[start + index] === byte)) {
      return start === 0 ? bytes : bytes.slice(start);
    }
  }
  return bytes;
}
