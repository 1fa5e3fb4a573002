// Reading the CMS in a signature's /Contents: the outer SEQUENCE (cutting
// the zero padding after it) and its normalisation from BER, as real
// signers write it (indefinite lengths, strings in pieces), to DER, so the
// parser sees one encoding and the signed attributes are hashed as DER.
// Bounded: nesting depth and the bytes given.

const SEQUENCE = 0x30;
const LONG_FORM = 0x80;
const MAX_LENGTH_BYTES = 4;
const CONSTRUCTED = 0x20;
const HIGH_TAG = 0x1f;
const MAX_TAG_BYTES = 4;
const OCTET_STRING = 0x04;
const MAX_DEPTH = 32;

const NOT_SEQUENCE = "CMS signature data is not a DER sequence.";
const BAD_LENGTH = "CMS signature data has an invalid DER length.";
const TRUNCATED = "CMS signature data is truncated.";
const UNPARSABLE = "Unable to parse CMS signature data.";

interface Parsed {
  /** The element re-encoded as DER. */
  der: Uint8Array;
  /** Offset just after the element in the input. */
  end: number;
}

function concat(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function lengthBytes(length: number): Uint8Array {
  if (length < LONG_FORM) return Uint8Array.of(length);
  const digits: number[] = [];
  for (let rest = length; rest > 0; rest = Math.floor(rest / 256)) digits.unshift(rest % 256);
  return Uint8Array.from([LONG_FORM + digits.length, ...digits]);
}

function encoded(identifier: Uint8Array, content: Uint8Array): Uint8Array {
  return concat([identifier, lengthBytes(content.length), content]);
}

/** The value of the primitive OCTET STRING encoding `der`. */
function octetsOf(der: Uint8Array): Uint8Array {
  if (der[0] !== OCTET_STRING) throw new Error(UNPARSABLE);
  let header = 2;
  if (der[1] >= LONG_FORM) header += der[1] - LONG_FORM;
  return der.subarray(header);
}

function parseElement(bytes: Uint8Array, start: number, limit: number, depth: number): Parsed {
  if (depth > MAX_DEPTH) throw new Error(UNPARSABLE);
  let at = start;
  if (at >= limit) throw new Error(TRUNCATED);
  const first = bytes[at];
  at += 1;
  if ((first & HIGH_TAG) === HIGH_TAG) {
    let count = 0;
    do {
      if (at >= limit) throw new Error(TRUNCATED);
      count += 1;
      if (count > MAX_TAG_BYTES) throw new Error(UNPARSABLE);
      at += 1;
    } while (bytes[at - 1] & LONG_FORM);
  }
  const identifier = bytes.slice(start, at);
  const constructed = (first & CONSTRUCTED) !== 0;
  if (at >= limit) throw new Error(TRUNCATED);
  const lengthByte = bytes[at];
  at += 1;
  let contentEnd = -1; // -1: indefinite, ends at its end-of-contents
  if (lengthByte < LONG_FORM) contentEnd = at + lengthByte;
  else if (lengthByte > LONG_FORM) {
    const count = lengthByte - LONG_FORM;
    if (count > MAX_LENGTH_BYTES) throw new Error(BAD_LENGTH);
    if (at + count > limit) throw new Error(TRUNCATED);
    let length = 0;
    for (let i = 0; i < count; i += 1) length = length * 256 + bytes[at + i];
    at += count;
    contentEnd = at + length;
  } else if (!constructed) throw new Error(BAD_LENGTH);
  if (contentEnd > limit) throw new Error(TRUNCATED);

  if (!constructed) return { der: encoded(identifier, bytes.slice(at, contentEnd)), end: contentEnd };
  const children: Uint8Array[] = [];
  const childLimit = contentEnd === -1 ? limit : contentEnd;
  for (;;) {
    if (contentEnd === -1) {
      if (at + 2 > limit) throw new Error(TRUNCATED);
      if (bytes[at] === 0 && bytes[at + 1] === 0) {
        at += 2;
        break;
      }
    } else if (at >= contentEnd) break;
    const child = parseElement(bytes, at, childLimit, depth + 1);
    children.push(child.der);
    at = child.end;
  }
  // An OCTET STRING in pieces becomes one primitive string (DER).
  if (first === (OCTET_STRING | CONSTRUCTED)) {
    return { der: encoded(Uint8Array.of(OCTET_STRING), concat(children.map(octetsOf))), end: at };
  }
  return { der: encoded(identifier, concat(children)), end: at };
}

function checkedSequence(bytes: Uint8Array): Parsed {
  if (bytes.length < 2 || bytes[0] !== SEQUENCE) throw new Error(NOT_SEQUENCE);
  return parseElement(bytes, 0, bytes.length, 0);
}

/**
 * The bytes of the outer SEQUENCE of `bytes` (BER or DER), without what
 * follows it. Fails when the first byte is not 0x30 or the length is not
 * one byte below 0x80, 0x80 plus 1 to 4 length bytes, or 0x80 alone
 * (indefinite: then every element inside is read to find its end, and one
 * that passes the end or nests too deep fails too).
 */
export function trimDerPadding(bytes: Uint8Array): Uint8Array {
  if (bytes.length >= 2 && bytes[0] === SEQUENCE && bytes[1] === LONG_FORM)
    return bytes.subarray(0, checkedSequence(bytes).end);
  // A definite length is cut by itself; the parser reads what it holds.
  if (bytes.length < 2 || bytes[0] !== SEQUENCE) throw new Error(NOT_SEQUENCE);
  let length = bytes[1];
  let header = 2;
  if (length > LONG_FORM) {
    const count = length - LONG_FORM;
    if (count > MAX_LENGTH_BYTES) throw new Error(BAD_LENGTH);
    if (bytes.length < 2 + count) throw new Error(TRUNCATED);
    length = 0;
    for (let i = 0; i < count; i += 1) length = length * 256 + bytes[2 + i];
    header += count;
  }
  if (header + length > bytes.length) throw new Error(TRUNCATED);
  return bytes.subarray(0, header + length);
}

/**
 * The outer SEQUENCE of `bytes` re-encoded as DER: definite lengths in
 * their shortest form and OCTET STRINGs in one piece, elements in the
 * order received. Fails as trimDerPadding does, and on any element inside
 * with a bad length, past its end or nested too deep.
 */
export function berToDer(bytes: Uint8Array): Uint8Array {
  return checkedSequence(bytes).der;
}
