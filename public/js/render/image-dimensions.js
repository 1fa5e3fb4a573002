// Reads an image file's width and height from its header, before anything
// decodes it, so that a small file that unpacks to an enormous picture is
// refused instead of exhausting memory. Every picture the page takes in
// (opened as a page, inserted, uploaded for a signature or an automation
// step) is held to the rendering library's own image limit: a larger one
// would be left out of the page it is drawn on.

import { MAX_IMAGE_PIXELS } from "./pdfjs-setup.js";

/** The most pixels a picture may have: the most the rendering library draws. */
export const MAX_IMPORT_IMAGE_PIXELS = MAX_IMAGE_PIXELS;
/** How much of the file the header search reads: JPEG metadata may come first. */
export const IMAGE_HEADER_SEARCH_BYTES = 1 << 20;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG_MARKER = 0xff;
const JPEG_SOI = 0xd8;
const JPEG_EOI = 0xd9;
const JPEG_SOS = 0xda;

const u16be = (b, at) => (b[at] << 8) | b[at + 1];
const u16le = (b, at) => b[at] | (b[at + 1] << 8);
const u24le = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const u32be = (b, at) => ((b[at] << 24) >>> 0) + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
const i32le = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24);
const ascii = (b, at, length) => String.fromCharCode(...b.subarray(at, at + length));

function startsWith(bytes, signature) {
  return signature.every((value, index) => bytes[index] === value);
}

// Start-of-frame markers: C0-CF except DHT (C4), JPG (C8) and DAC (CC).
function isStartOfFrame(marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

function jpegSize(bytes) {
  let at = 2;
  while (at + 4 <= bytes.length) {
    if (bytes[at] !== JPEG_MARKER) return null;
    const marker = bytes[at + 1];
    if (marker === JPEG_MARKER) {
      at += 1; // fill byte
      continue;
    }
    if (marker === JPEG_EOI || marker === JPEG_SOS) return null;
    const length = u16be(bytes, at + 2);
    if (isStartOfFrame(marker)) {
      if (at + 9 > bytes.length) return null;
      return { width: u16be(bytes, at + 7), height: u16be(bytes, at + 5) };
    }
    if (length < 2) return null;
    at += 2 + length;
  }
  return null;
}

function webpSize(bytes) {
  const chunk = ascii(bytes, 12, 4);
  if (chunk === "VP8X" && bytes.length >= 30) return { width: u24le(bytes, 24) + 1, height: u24le(bytes, 27) + 1 };
  if (chunk === "VP8L" && bytes.length >= 25) {
    const bits = bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  if (chunk === "VP8 " && bytes.length >= 30)
    return { width: u16le(bytes, 26) & 0x3fff, height: u16le(bytes, 28) & 0x3fff };
  return null;
}

/**
 * The width and height that the header of `bytes` (the start of an image
 * file) declares: PNG, JPEG, GIF, BMP and WebP. Null for another format or a
 * header that cannot be read.
 */
export function readImageDimensions(bytes) {
  if (bytes.length >= 24 && startsWith(bytes, PNG_SIGNATURE) && ascii(bytes, 12, 4) === "IHDR") {
    return { width: u32be(bytes, 16), height: u32be(bytes, 20) };
  }
  if (bytes.length >= 4 && bytes[0] === JPEG_MARKER && bytes[1] === JPEG_SOI) return jpegSize(bytes);
  if (bytes.length >= 10 && (ascii(bytes, 0, 6) === "GIF87a" || ascii(bytes, 0, 6) === "GIF89a")) {
    return { width: u16le(bytes, 6), height: u16le(bytes, 8) };
  }
  if (bytes.length >= 26 && ascii(bytes, 0, 2) === "BM") {
    return { width: Math.abs(i32le(bytes, 18)), height: Math.abs(i32le(bytes, 22)) };
  }
  if (bytes.length >= 16 && ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 4) === "WEBP") return webpSize(bytes);
  return null;
}

// Megapixels with one decimal, without a trailing ".0".
const megapixelsOf = (pixels) => String(Math.round(pixels / 100_000) / 10);

/** The refusal for a picture of `width` x `height` pixels, or null when it may be imported. */
export function importSizeRefusal(width, height, name) {
  const pixels = width * height;
  if (!(pixels > MAX_IMPORT_IMAGE_PIXELS)) return null;
  return (
    `The image ${name} is ${width} x ${height} pixels (${megapixelsOf(pixels)} megapixels); ` +
    `images above ${megapixelsOf(MAX_IMPORT_IMAGE_PIXELS)} megapixels cannot be imported.`
  );
}
