// JPEG through jpeg-js: baseline encoding of RGB pixels (three components,
// no chroma subsampling), tolerant bounded decoding, and the fidelity
// measure of a candidate against the pixels that were encoded.

import jpegJs from "jpeg-js";

/** Most megapixels a JPEG this engine decodes may declare (about 100). */
export const MAX_JPEG_DECODE_MEGAPIXELS = 100;
/** Most memory jpeg-js may use for one decode, in MB. */
export const MAX_JPEG_DECODE_MEMORY_MB = 1024;
const RGBA = 4;
const RGB = 3;
const OPAQUE = 255;

export interface DecodedJpeg { width: number; height: number; rgba: Uint8Array }

/** Baseline JPEG of `rgb` (three bytes per pixel) at `quality` (1 to 100), encoded with opaque alpha. */
export function encodeRgbAsJpeg(rgb: Uint8Array, width: number, height: number, quality: number): Uint8Array {
  const pixels = width * height;
  const rgba = new Uint8Array(pixels * RGBA);
  for (let pixel = 0, from = 0, to = 0; pixel < pixels; pixel += 1, from += RGB, to += RGBA) {
    rgba[to] = rgb[from]; rgba[to + 1] = rgb[from + 1]; rgba[to + 2] = rgb[from + 2]; rgba[to + 3] = OPAQUE;
  }
  return encodeRgbaAsJpeg(rgba, width, height, quality);
}

/** Baseline JPEG of `rgba` (alpha ignored) at `quality`. */
export function encodeRgbaAsJpeg(rgba: Uint8Array, width: number, height: number, quality: number): Uint8Array {
  const encoded = jpegJs.encode({ data: rgba, width, height }, quality);
  return new Uint8Array(encoded.data.buffer, encoded.data.byteOffset, encoded.data.length);
}

/**
 * Decodes JPEG bytes to RGBA with tolerant decoding, refusing (with
 * jpeg-js's error) data that declares more than 100 megapixels or needs
 * more than 1 GB to decode.
 */
export function decodeJpegToRgba(bytes: Uint8Array): DecodedJpeg {
  const decoded = jpegJs.decode(bytes, {
    useTArray: true, formatAsRGBA: true, tolerantDecoding: true,
    maxResolutionInMP: MAX_JPEG_DECODE_MEGAPIXELS, maxMemoryUsageInMB: MAX_JPEG_DECODE_MEMORY_MB,
  });
  return { width: decoded.width, height: decoded.height, rgba: decoded.data };
}

/**
 * Mean absolute difference of R, G and B between a decoded candidate
 * (RGBA) and reference pixels with `referenceChannels` bytes per pixel (3
 * for RGB, 4 for RGBA, whose alpha is not compared). 0 for no pixels.
 */
export function meanAbsChannelDiff(candidateRgba: Uint8Array, reference: Uint8Array, referenceChannels: number,
  pixels: number): number {
  if (pixels <= 0) return 0;
  let total = 0;
  for (let pixel = 0, at = 0, ref = 0; pixel < pixels; pixel += 1, at += RGBA, ref += referenceChannels) {
    total += Math.abs(candidateRgba[at] - reference[ref]) + Math.abs(candidateRgba[at + 1] - reference[ref + 1])
      + Math.abs(candidateRgba[at + 2] - reference[ref + 2]);
  }
  return total / (pixels * RGB);
}

/**
 * The fidelity of a candidate JPEG: decoded to RGBA, the mean absolute
 * difference of R, G and B against the RGB that was encoded; 0 for an
 * empty image. A candidate that decodes to another size fails.
 */
export function computeMeanAbsChannelDiffAgainstRgbTarget(jpeg: Uint8Array, rgb: Uint8Array, width: number,
  height: number): number {
  if (width * height === 0) return 0;
  const decoded = decodeJpegToRgba(jpeg);
  if (decoded.width !== width || decoded.height !== height) {
    throw new Error(`A JPEG candidate decoded to ${decoded.width} x ${decoded.height} instead of ${width} x ${height}.`);
  }
  return meanAbsChannelDiff(decoded.rgba, rgb, RGB, width * height);
}

/** The fidelity of a JPEG of a render: the mean absolute R, G and B difference against the render's RGBA. */
export function computeMeanAbsChannelDiffAgainstRgbaRender(jpeg: Uint8Array,
  render: { width: number; height: number; rgba: Uint8Array }): number {
  const decoded = decodeJpegToRgba(jpeg);
  if (decoded.width !== render.width || decoded.height !== render.height) {
    throw new Error(`A JPEG of the render decoded to ${decoded.width} x ${decoded.height} instead of `
      + `${render.width} x ${render.height}.`);
  }
  return meanAbsChannelDiff(decoded.rgba, render.rgba, RGBA, render.width * render.height);
}
