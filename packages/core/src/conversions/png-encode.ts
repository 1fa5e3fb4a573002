// A PNG file of 8-bit RGBA pixels: signature, IHDR, one zlib IDAT of
// filter-0 rows, IEND.

import { deflate } from "pako";

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/** The PNG of a width x height image of RGBA bytes (row after row). */
export function encodeRgbaPng(width: number, height: number, rgba: ArrayLike<number>): Uint8Array {
  if (
    !Number.isInteger(width) ||
    !Number.isInteger(height) ||
    width <= 0 ||
    height <= 0 ||
    rgba.length !== width * height * 4
  ) {
    throw new Error(`No ${width} x ${height} RGBA image in ${rgba.length} bytes.`);
  }
  const rows = new Uint8Array(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) {
    const at = y * (width * 4 + 1);
    for (let i = 0; i < width * 4; i++) rows[at + 1 + i] = rgba[y * width * 4 + i];
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 6, 0, 0, 0], 8);
  const parts = [
    Uint8Array.from(SIGNATURE),
    chunk("IHDR", header),
    chunk("IDAT", deflate(rows)),
    chunk("IEND", new Uint8Array(0)),
  ];
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

/** RGBA pixels of decoded image data of 4, 3 or 1 bytes per pixel; null for any other layout. */
export function rgbaFromImageData(width: number, height: number, data: ArrayLike<number>): Uint8Array | null {
  const count = width * height;
  if (!Number.isInteger(count) || count <= 0) return null;
  const stride = data.length === count * 4 ? 4 : data.length === count * 3 ? 3 : data.length === count ? 1 : 0;
  if (stride === 0) return null;
  if (stride === 4) return Uint8Array.from(data as ArrayLike<number>);
  const rgba = new Uint8Array(count * 4);
  for (let i = 0, j = 0; i < count; i++, j += stride) {
    rgba[i * 4] = data[j];
    rgba[i * 4 + 1] = data[stride === 3 ? j + 1 : j];
    rgba[i * 4 + 2] = data[stride === 3 ? j + 2 : j];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}
