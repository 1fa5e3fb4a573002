// Whether a file stores objects in object streams. The PDF library unpacks
// object streams while loading and keeps only the objects inside them, so
// the loaded document cannot tell; the file's own bytes can.

import { isPdfRegular, isPdfWhitespace } from "../syntax/char-classes";

const TYPE_KEY = "/Type";
const OBJECT_STREAM_NAME = "/ObjStm";
const SLASH = 0x2f;

function matchesAt(bytes: Uint8Array, offset: number, text: string): boolean {
  if (offset < 0 || offset + text.length > bytes.length) return false;
  for (let index = 0; index < text.length; index += 1) {
    if (bytes[offset + index] !== text.charCodeAt(index)) return false;
  }
  return true;
}

/**
 * True when the bytes hold a dictionary entry /Type /ObjStm (whitespace or
 * none between key and value, the name ending at a delimiter, whitespace or
 * the end). Stream dictionaries are never compressed, and a compressed
 * stream's data practically never spells the entry out, so a scan of the
 * raw bytes finds every object stream; the only false hit is an unfiltered
 * stream whose text happens to hold the entry, which costs a warning only.
 */
export function containsObjectStreams(bytes: Uint8Array): boolean {
  for (let slash = bytes.indexOf(SLASH); slash >= 0; slash = bytes.indexOf(SLASH, slash + 1)) {
    if (!matchesAt(bytes, slash, OBJECT_STREAM_NAME)) continue;
    const after = slash + OBJECT_STREAM_NAME.length;
    if (after < bytes.length && isPdfRegular(bytes[after])) continue;
    let keyEnd = slash;
    while (keyEnd > 0 && isPdfWhitespace(bytes[keyEnd - 1])) keyEnd -= 1;
    if (matchesAt(bytes, keyEnd - TYPE_KEY.length, TYPE_KEY)) return true;
  }
  return false;
}
