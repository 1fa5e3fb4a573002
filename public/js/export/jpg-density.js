// The resolution a JPEG file states. Canvas encoders write a JFIF header
// without a density (units 0, aspect 1:1), so a page image rendered at
// 150 dpi would open at the viewer's default size; the header is given the
// density the page was rendered at. Imports nothing.

const SOI = [0xff, 0xd8];
const APP0 = [0xff, 0xe0];
const JFIF_ID = [0x4a, 0x46, 0x49, 0x46, 0x00]; // "JFIF\0"
const DOTS_PER_INCH = 1;
// Offsets inside the APP0 segment, counted from its marker.
const UNITS_AT = 11;
const X_DENSITY_AT = 12;
const Y_DENSITY_AT = 14;
const APP0_LENGTH = 16;

const startsWith = (bytes, at, expected) => expected.every((value, index) => bytes[at + index] === value);

// A JFIF APP0 segment of version 1.1 stating `dpi` both ways, without a thumbnail.
function app0Segment(dpi) {
  const segment = new Uint8Array(2 + APP0_LENGTH);
  segment.set(APP0, 0);
  segment.set([0x00, APP0_LENGTH], 2);
  segment.set(JFIF_ID, 4);
  segment.set([0x01, 0x01], 9);
  return writeDensity(segment, 0, dpi);
}

function writeDensity(bytes, at, dpi) {
  bytes[at + UNITS_AT] = DOTS_PER_INCH;
  bytes.set([dpi >> 8, dpi & 0xff], at + X_DENSITY_AT);
  bytes.set([dpi >> 8, dpi & 0xff], at + Y_DENSITY_AT);
  return bytes;
}

/**
 * The JPEG `bytes` (a Uint8Array, not changed) stating `dpi` dots per inch
 * in their JFIF header: the header's density is set where the file starts
 * with one, else a header is put after the start marker. Bytes that are not
 * a JPEG come back as they are.
 * @param {Uint8Array} bytes
 * @param {number} dpi a whole number from 1 to 65535
 * @returns {Uint8Array}
 */
export function withJfifDensity(bytes, dpi) {
  if (!startsWith(bytes, 0, SOI)) return bytes;
  if (startsWith(bytes, 2, APP0) && startsWith(bytes, 6, JFIF_ID)) return writeDensity(bytes.slice(), 2, dpi);
  const out = new Uint8Array(bytes.length + 2 + APP0_LENGTH);
  out.set(SOI, 0);
  out.set(app0Segment(dpi), 2);
  out.set(bytes.subarray(2), 4 + APP0_LENGTH);
  return out;
}
