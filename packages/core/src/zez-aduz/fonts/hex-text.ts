// Hex and UTF-16BE helpers of the CMap reader and writer.

const HEX_RADIX = 16;
const BITS_PER_BYTE = 8;
const UTF16_UNIT_DIGITS = 4;

/** Uppercase hex of bytes, two digits each. */
export function bytesToHex(bytes: Uint8Array): string {
  let hex = "";
  for (const byte of bytes) hex += byte.toString(HEX_RADIX).padStart(2, "0");
  return hex.toUpperCase();
}

/** The bytes of an even-length hex text (as written by `bytesToHex`). */
export function hexToBytes(hex: string): Uint8Array {
  const bytes = new Uint8Array(hex.length >> 1);
  for (let index = 0; index < bytes.length; index += 1) {
    bytes[index] = parseInt(hex.slice(index * 2, index * 2 + 2), HEX_RADIX);
  }
  return bytes;
}

/** A big-endian unsigned number of at most four bytes. */
export function bytesToNumber(bytes: Uint8Array): number {
  let value = 0;
  for (const byte of bytes) value = value * (1 << BITS_PER_BYTE) + byte;
  return value;
}

/** Uppercase hex of a number, padded with zeros to `digits`. */
export function numberToHex(value: number | bigint, digits: number): string {
  return value.toString(HEX_RADIX).toUpperCase().padStart(digits, "0");
}

/** Bytes of a non-negative big integer, at least `byteCount` of them (big-endian). */
export function bigintToBytes(value: bigint, byteCount: number): Uint8Array {
  const hex = value.toString(HEX_RADIX);
  const digits = Math.max(byteCount * 2, hex.length + (hex.length % 2));
  return hexToBytes(hex.padStart(digits, "0"));
}

/** Big-endian bytes as a big integer. */
export function bytesToBigint(bytes: Uint8Array): bigint {
  return bytes.length === 0 ? 0n : BigInt(`0x${bytesToHex(bytes)}`);
}

/** Text of UTF-16BE bytes; an odd last byte is completed with a zero low byte. */
export function utf16BeBytesToText(bytes: Uint8Array): string {
  const units: number[] = [];
  for (let index = 0; index < bytes.length; index += 2) {
    const low = index + 1 < bytes.length ? bytes[index + 1] : 0;
    units.push((bytes[index] << BITS_PER_BYTE) | low);
  }
  return String.fromCharCode(...units);
}

/** Uppercase UTF-16BE hex of a text, four digits per UTF-16 unit. */
export function textToUtf16BeHex(text: string): string {
  let hex = "";
  for (let index = 0; index < text.length; index += 1) hex += numberToHex(text.charCodeAt(index), UTF16_UNIT_DIGITS);
  return hex;
}
