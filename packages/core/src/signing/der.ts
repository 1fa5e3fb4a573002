// Bounds on untrusted DER before a parser sees it: the outer SEQUENCE's own
// length (cutting the zero padding of a signature's /Contents) and the depth
// of its nesting.

const SEQUENCE = 0x30;
const LONG_FORM = 0x80;
const MAX_LENGTH_BYTES = 4;
const CONSTRUCTED = 0x20;
const HIGH_TAG = 0x1f;

/**
 * The bytes of the outer DER SEQUENCE of `bytes`, without what follows it.
 * Fails when the first byte is not 0x30, the length is not one byte below
 * 0x80 or 0x80 plus 1 to 4 length bytes, or the total passes the end.
 */
export function trimDerPadding(bytes: Uint8Array): Uint8Array {
  if (bytes.length < 2 || bytes[0] !== SEQUENCE) throw new Error("CMS signature data is not a DER sequence.");
  let length = bytes[1];
  let header = 2;
  if (length >= LONG_FORM) {
    const count = length - LONG_FORM;
    if (count < 1 || count > MAX_LENGTH_BYTES) throw new Error("CMS signature data has an invalid DER length.");
    if (bytes.length < 2 + count) throw new Error("CMS signature data is truncated.");
    length = 0;
    for (let i = 0; i < count; i += 1) length = length * 256 + bytes[2 + i];
    header += count;
  }
  if (header + length > bytes.length) throw new Error("CMS signature data is truncated.");
  return bytes.subarray(0, header + length);
}

/**
 * True when no element of the BER/DER `bytes` nests deeper than `maxDepth`
 * constructed levels; walked without recursion, in one pass. Indefinite
 * lengths count as a level that ends at its end-of-contents.
 */
export function nestingWithin(bytes: Uint8Array, maxDepth: number): boolean {
  const ends: number[] = [];
  let at = 0;
  while (at < bytes.length) {
    while (ends.length > 0 && ends[ends.length - 1] !== -1 && at >= ends[ends.length - 1]) ends.pop();
    const tag = bytes[at];
    at += 1;
    if ((tag & HIGH_TAG) === HIGH_TAG) {
      while (at < bytes.length && bytes[at] & LONG_FORM) at += 1;
      at += 1;
    }
    if (at >= bytes.length) return true;
    let length = bytes[at];
    at += 1;
    if (tag === 0 && length === 0) {
      // End of contents of the innermost indefinite-length element.
      if (ends.length > 0 && ends[ends.length - 1] === -1) ends.pop();
      continue;
    }
    let indefinite = false;
    if (length === LONG_FORM) indefinite = true;
    else if (length > LONG_FORM) {
      const count = length - LONG_FORM;
      if (count > MAX_LENGTH_BYTES) return true; // the parser refuses it itself
      length = 0;
      for (let i = 0; i < count && at < bytes.length; i += 1, at += 1) length = length * 256 + bytes[at];
    }
    if (tag & CONSTRUCTED) {
      ends.push(indefinite ? -1 : at + length);
      if (ends.length > maxDepth) return false;
    } else if (!indefinite) {
      at += length;
    }
  }
  return true;
}
