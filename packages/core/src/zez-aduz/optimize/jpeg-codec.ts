// JPEG through jpeg-js: baseline encoding of RGB pixels (three components,
// no chroma subsampling), and the fidelity measure of a candidate, decoded
// again (tolerant, bounded by its size), against the pixels encoded.

import jpegJs from "jpeg-js";
import { decodeJpegToRgb } from "../images/jpeg-samples";

const RGBA = 4;
const RGB = 3;
const OPAQUE = 255;

/** RGB pixels (three bytes each) with an opaque alpha byte added, the layout jpeg-js encodes. */
export function rgbToOpaqueRgba(rgb: Uint8Array, width: number, height: number): Uint8Array {
  const pixels = width * height;
  const rgba = new Uint8Array(pixels * RGBA);
  for (let pixel = 0, from = 0, to = 0; pixel < pixels; pixel += 1, from += RGB, to += RGBA) {
    rgba[to] = rgb[from]; rgba[to + 1] = rgb[from + 1]; rgba[to + 2] = rgb[from + 2]; rgba[to + 3] = OPAQUE;
  }
  return rgba;
}

/** Baseline JPEG of `rgb` (three bytes per pixel) at `quality` (1 to 100), encoded with opaque alpha. */
export function encodeRgbAsJpeg(rgb: Uint8Array, width: number, height: number, quality: number): Uint8Array {
  return encodeRgbaAsJpeg(rgbToOpaqueRgba(rgb, width, height), width, height, quality);
}

/** Baseline JPEG of `rgba` (alpha ignored) at `quality`. */
export function encodeRgbaAsJpeg(rgba: Uint8Array, width: number, height: number, quality: number): Uint8Array {
  const encoded = jpegJs.encode({ data: rgba, width, height }, quality);
  return new Uint8Array(encoded.data.buffer, encoded.data.byteOffset, encoded.data.length);
}

/**
 * Mean absolute difference of R, G and B between decoded candidate pixels
 * (`candidateChannels` bytes a pixel) and reference pixels
 * (`referenceChannels` bytes a pixel); a fourth byte, alpha, is not
 * compared. 0 for no pixels.
 */
export function meanAbsChannelDiff(candidate: Uint8Array, candidateChannels: number, reference: Uint8Array,
  referenceChannels: number, pixels: number): number {
  if (pixels <= 0) return 0;
  let total = 0;
  for (let pixel = 0, at = 0, ref = 0; pixel < pixels; pixel += 1, at += candidateChannels, ref += referenceChannels) {
    total += Math.abs(candidate[at] - reference[ref]) + Math.abs(candidate[at + 1] - reference[ref + 1])
      + Math.abs(candidate[at + 2] - reference[ref + 2]);
  }
  return total / (pixels * RGB);
}

/** A candidate decoded back to RGB (tolerant, bounded by the size it was encoded at); another size fails. */
function decodeCandidate(jpeg: Uint8Array, width: number, height: number, what: string): Uint8Array {
  const decoded = decodeJpegToRgb(jpeg, width, height);
  if (decoded.width !== width || decoded.height !== height) {
    throw new Error(`${what} decoded to ${decoded.width} x ${decoded.height} instead of ${width} x ${height}.`);
  }
  return decoded.rgb;
}

/**
 * The fidelity of a candidate JPEG: decoded again, the mean absolute
 * difference of R, G and B against the RGB that was encoded; 0 for an
 * empty image. A candidate that decodes to another size fails.
 */
export function computeMeanAbsChannelDiffAgainstRgbTarget(jpeg: Uint8Array, rgb: Uint8Array, width: number,
  height: number): number {
  if (width * height === 0) return 0;
  return meanAbsChannelDiff(decodeCandidate(jpeg, width, height, "A JPEG candidate"), RGB, rgb, RGB, width * height);
}

/** The fidelity of a JPEG of a render: the mean absolute R, G and B difference against the render's RGBA. */
export function computeMeanAbsChannelDiffAgainstRgbaRender(jpeg: Uint8Array,
  render: { width: number; height: number; rgba: Uint8Array }): number {
  const decoded = decodeCandidate(jpeg, render.width, render.height, "A JPEG of the render");
  return meanAbsChannelDiff(decoded, RGB, render.rgba, RGBA, render.width * render.height);
}
