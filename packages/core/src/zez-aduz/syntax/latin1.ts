// Byte-transparent text for content streams: byte b is the character of code
// b and back. A TextDecoder is never used here: its "latin1" label is really
// windows-1252, which maps 0x80-0x9F to other code points.

// Large enough to amortise the call, small enough for the argument limit.
const CHUNK_SIZE = 0x1000;
const BYTE_MASK = 0xff;

/** Reads bytes as Latin-1 text: one character of the same code per byte. */
export function latin1BytesToString(bytes: Uint8Array): string {
  if (bytes.length <= CHUNK_SIZE) return String.fromCharCode.apply(null, bytes as unknown as number[]);
  const parts: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += CHUNK_SIZE) {
    const chunk = bytes.subarray(offset, offset + CHUNK_SIZE);
    parts.push(String.fromCharCode.apply(null, chunk as unknown as number[]));
  }
  return parts.join("");
}

/** Writes text back to bytes: each character becomes its code masked to 8 bits. */
export function latin1StringToBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) bytes[index] = text.charCodeAt(index) & BYTE_MASK;
  return bytes;
}

/** The source text of a content stream given as bytes or as decoded text. */
export function toContentSource(input: Uint8Array | string): string {
  return typeof input === "string" ? input : latin1BytesToString(input);
}
