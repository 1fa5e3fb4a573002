// Byte-transparent text for content streams: byte b is the character of code
// b and back. The "latin1" label of a TextDecoder is really windows-1252,
// which maps some of 0x80-0x9F to other code points; its native decoding is
// still used for speed, and those characters (all above 0xFF, so no other
// byte gives them) are mapped back to their bytes afterwards.

// Large enough to amortise the call, small enough for the argument limit.
const CHUNK_SIZE = 0x1000;
const BYTE_MASK = 0xff;
const BYTE_VALUES = 256;
// Below this the native decoder's set-up costs more than it saves.
const NATIVE_MIN_LENGTH = 0x400;

interface BytesDecoder {
  decode(bytes: Uint8Array): string;
}

interface NativeLatin1 {
  decoder: BytesDecoder;
  /** Matches every character the decoder gives for a byte that is not its own code. */
  remapped: RegExp;
  byteOf: Map<string, string>;
}

/**
 * The native decoder with the table that undoes its remapped bytes, or
 * null where there is no TextDecoder or it decodes in a way the table
 * cannot undo (a byte giving a character that another byte also gives).
 */
function nativeLatin1(): NativeLatin1 | null {
  if (typeof TextDecoder !== "function") return null;
  let decoder: BytesDecoder;
  try {
    decoder = new TextDecoder("windows-1252");
  } catch {
    return null;
  }
  const all = new Uint8Array(BYTE_VALUES);
  for (let code = 0; code < BYTE_VALUES; code += 1) all[code] = code;
  const text = decoder.decode(all);
  if (text.length !== BYTE_VALUES) return null;
  const byteOf = new Map<string, string>();
  for (let code = 0; code < BYTE_VALUES; code += 1) {
    const character = text[code];
    if (character.charCodeAt(0) === code) continue;
    if (character.charCodeAt(0) <= BYTE_MASK || byteOf.has(character)) return null;
    byteOf.set(character, String.fromCharCode(code));
  }
  const escaped = [...byteOf.keys()].map((character) => `\\u${character.charCodeAt(0).toString(16).padStart(4, "0")}`);
  const remapped = new RegExp(escaped.length > 0 ? `[${escaped.join("")}]` : "(?!)", "g");
  return { decoder, remapped, byteOf };
}

let native: NativeLatin1 | null | undefined;

function chunkedLatin1(bytes: Uint8Array): string {
  if (bytes.length <= CHUNK_SIZE) return String.fromCharCode.apply(null, bytes as unknown as number[]);
  const parts: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += CHUNK_SIZE) {
    const chunk = bytes.subarray(offset, offset + CHUNK_SIZE);
    parts.push(String.fromCharCode.apply(null, chunk as unknown as number[]));
  }
  return parts.join("");
}

/** Reads bytes as Latin-1 text: one character of the same code per byte. */
export function latin1BytesToString(bytes: Uint8Array): string {
  if (bytes.length < NATIVE_MIN_LENGTH) return chunkedLatin1(bytes);
  if (native === undefined) native = nativeLatin1();
  if (native === null) return chunkedLatin1(bytes);
  const { decoder, remapped, byteOf } = native;
  return decoder.decode(bytes).replace(remapped, (character: string) => byteOf.get(character) ?? character);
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
