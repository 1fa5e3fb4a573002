// The glyph names of an embedded Type 1 program (/FontFile): the names of
// its CharStrings and its built-in encoding, read from the clear-text part
// and the eexec-encrypted private part. A subset holds only the glyphs the
// document used, so this tells which characters the font can still show.

import { PDFName, PDFNumber, type PDFStream } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { MAX_FONT_PROGRAM_BYTES } from "./font-limits";

export interface Type1GlyphSet {
  /** The names of the program's CharStrings. */
  names: ReadonlySet<string>;
  /** Code to glyph name of the program's own /Encoding array (empty for StandardEncoding). */
  builtinEncoding: ReadonlyMap<number, string>;
}

const EEXEC_KEY = 55665;
const EEXEC_C1 = 52845;
const EEXEC_C2 = 22719;
const EEXEC_LEAD_BYTES = 4;
// A glyph name: any run of regular characters (PostScript delimiters and white space end it).
const NAME_CHARACTER = /[^\s/[\]{}()<>%]/;
const BUILTIN_ENTRY = /dup\s+(\d+)\s*\/([^\s/[\]{}()<>%]+)\s+put/g;
const MAX_CODE = 255;
const LENGTH1 = PDFName.of("Length1");

function latin1(bytes: Uint8Array, start = 0, end = bytes.length): string {
  let text = "";
  const chunk = 8192;
  for (let offset = start; offset < end; offset += chunk) {
    text += String.fromCharCode(...bytes.subarray(offset, Math.min(end, offset + chunk)));
  }
  return text;
}

function isHexDigit(byte: number): boolean {
  return (byte >= 48 && byte <= 57) || (byte >= 65 && byte <= 70) || (byte >= 97 && byte <= 102);
}

function hexValue(byte: number): number {
  return byte <= 57 ? byte - 48 : (byte | 0x20) - 87;
}

// The encrypted part as binary: PFA programs store it as hex digits.
function encryptedBytes(bytes: Uint8Array, start: number): Uint8Array {
  let offset = start;
  while (offset < bytes.length && (bytes[offset] === 0x20 || bytes[offset] === 0x0a || bytes[offset] === 0x0d))
    offset += 1;
  const lead = bytes.subarray(offset, offset + EEXEC_LEAD_BYTES);
  if (lead.length < EEXEC_LEAD_BYTES || !Array.from(lead).every(isHexDigit)) return bytes.subarray(offset);
  const out: number[] = [];
  let high = -1;
  for (let index = offset; index < bytes.length; index += 1) {
    const byte = bytes[index];
    if (!isHexDigit(byte)) continue;
    if (high < 0) high = hexValue(byte);
    else {
      out.push((high << 4) | hexValue(byte));
      high = -1;
    }
  }
  return Uint8Array.from(out);
}

function decryptEexec(cipher: Uint8Array): Uint8Array {
  const plain = new Uint8Array(cipher.length);
  let key = EEXEC_KEY;
  for (let index = 0; index < cipher.length; index += 1) {
    const byte = cipher[index];
    plain[index] = byte ^ (key >> 8);
    key = (((byte + key) * EEXEC_C1 + EEXEC_C2) & 0xffff) >>> 0;
  }
  return plain.subarray(EEXEC_LEAD_BYTES);
}

function skipSpaces(text: string, offset: number): number {
  let at = offset;
  while (at < text.length && /\s/.test(text[at])) at += 1;
  return at;
}

function readToken(text: string, offset: number): { token: string; end: number } {
  let end = offset;
  while (end < text.length && !/\s/.test(text[end])) end += 1;
  return { token: text.slice(offset, end), end };
}

/**
 * Reads the CharStrings of the decrypted private part: each entry is
 * `/name length RD <length binary bytes> ND`, so the binary data is
 * skipped by its length and never read as names.
 */
function charStringNames(plain: string): Set<string> {
  const names = new Set<string>();
  const at = plain.indexOf("/CharStrings");
  if (at < 0) return names;
  let offset = plain.indexOf("begin", at);
  if (offset < 0) return names;
  offset += "begin".length;
  while (offset < plain.length) {
    offset = skipSpaces(plain, offset);
    if (plain[offset] !== "/") break;
    let end = offset + 1;
    while (end < plain.length && NAME_CHARACTER.test(plain[end])) end += 1;
    const name = plain.slice(offset + 1, end);
    const length = readToken(plain, skipSpaces(plain, end));
    const size = Number.parseInt(length.token, 10);
    const marker = readToken(plain, skipSpaces(plain, length.end));
    if (!Number.isInteger(size) || size < 0 || (marker.token !== "RD" && marker.token !== "-|")) break;
    names.add(name);
    // One space separates the marker from the binary data.
    offset = marker.end + 1 + size;
    offset = readToken(plain, skipSpaces(plain, offset)).end;
  }
  return names;
}

function builtinEncodingOf(clear: string): Map<number, string> {
  const encoding = new Map<number, string>();
  if (/\/Encoding\s+StandardEncoding\s+def/.test(clear)) return encoding;
  for (const entry of clear.matchAll(BUILTIN_ENTRY)) {
    const code = Number.parseInt(entry[1], 10);
    if (code <= MAX_CODE && !encoding.has(code)) encoding.set(code, entry[2]);
  }
  return encoding;
}

/**
 * The glyph set of a /FontFile stream, or undefined when its program cannot
 * be read (no eexec section, no CharStrings, or a stream that does not
 * decode within the font program bound).
 */
export function readType1GlyphSet(stream: PDFStream): Type1GlyphSet | undefined {
  let bytes: Uint8Array;
  try {
    bytes = decodePdfStreamBytes(stream, { maxDecodedBytes: MAX_FONT_PROGRAM_BYTES });
  } catch {
    return undefined;
  }
  const declared = stream.dict.lookup(LENGTH1);
  const length1 = declared instanceof PDFNumber ? declared.asNumber() : undefined;
  let clearEnd: number;
  if (length1 !== undefined && length1 > 0 && length1 < bytes.length) clearEnd = length1;
  else {
    const head = latin1(bytes, 0, Math.min(bytes.length, 65_536));
    const eexec = head.indexOf("eexec");
    if (eexec < 0) return undefined;
    clearEnd = eexec + "eexec".length;
  }
  const clear = latin1(bytes, 0, clearEnd);
  const plain = latin1(decryptEexec(encryptedBytes(bytes, clearEnd)));
  const names = charStringNames(plain);
  if (names.size === 0) return undefined;
  return { names, builtinEncoding: builtinEncodingOf(clear) };
}
