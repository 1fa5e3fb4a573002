// Bytes as text and back: base64 and Latin-1 (one character per byte, so an
// offset in the text is an offset in the bytes). Text is built in chunks so
// that no call gets more arguments than an engine takes. A leaf: imports
// nothing, so every module of the page may import it.

// Large enough to amortise the call, small enough for the argument limit.
const CHUNK = 0x8000;

/** The bytes as Latin-1 text: the character of code b for each byte b. */
export function latin1Text(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += CHUNK) text += String.fromCharCode(...bytes.subarray(at, at + CHUNK));
  return text;
}

/** The bytes of Latin-1 text: each character's code kept to its low 8 bits. */
export function latin1Bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) bytes[index] = text.charCodeAt(index) & 0xff;
  return bytes;
}

/** Standard base64 text of the bytes (a byte array). */
export function bytesToBase64(bytes, encode = globalThis.btoa) {
  return encode(latin1Text(bytes));
}

/** The bytes of base64 text; throws the decoder's error for text that is not base64. */
export function base64ToBytes(text, decode = globalThis.atob) {
  return latin1Bytes(decode(text));
}
