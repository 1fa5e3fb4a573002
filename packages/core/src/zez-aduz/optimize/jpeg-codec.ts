// JPEG through jpeg-js: baseline encoding of RGB or RGBA pixels (three
// components, no chroma subsampling), and the fidelity measure of a candidate, decoded
// again (tolerant, bounded by its size), against the pixels encoded.

import { PdfEngineError } from "../contracts/engine-error";
import jpegJs from "jpeg-js";
import { decodeJpegToRgb, type JpegDecodeAllocate } from "../images/jpeg-samples";
import type { ImageBufferPool } from "./image-buffer-pool";

const RGBA = 4;
const RGB = 3;
const OPAQUE = 255;

/** Where the encoder writes: a buffer of the length asked, which may be memory it was given before. */
export type EncoderAllocate = (length: number) => Uint8Array;

function encodePixels(
  data: Uint8Array,
  bytesPerPixel: number,
  width: number,
  height: number,
  quality: number,
  allocate?: EncoderAllocate,
): Uint8Array {
  // Our jpeg-js reads three-byte pixels when told so (the same bytes as the
  // four-byte layout with alpha added), and writes into `allocate`'s memory.
  const image = { data, width, height, bytesPerPixel, ...(allocate ? { allocate } : {}) };
  const encoded = jpegJs.encode(image as Parameters<typeof jpegJs.encode>[0], quality);
  return new Uint8Array(encoded.data.buffer, encoded.data.byteOffset, encoded.data.length);
}

/** RGB pixels (three bytes each) with an opaque alpha byte added. */
function rgbToOpaqueRgba(rgb: Uint8Array, width: number, height: number): Uint8Array {
  const pixels = width * height;
  const rgba = new Uint8Array(pixels * RGBA);
  for (let pixel = 0, from = 0, to = 0; pixel < pixels; pixel += 1, from += RGB, to += RGBA) {
    rgba[to] = rgb[from];
    rgba[to + 1] = rgb[from + 1];
    rgba[to + 2] = rgb[from + 2];
    rgba[to + 3] = OPAQUE;
  }
  return rgba;
}

// jpeg-js reads three-byte pixels only as patched (patches/); without the
// patch it would read RGB as RGBA and write a scrambled picture. Checked
// once: a 2 x 1 image must give the same bytes both ways.
let encoderReadsRgb: boolean | undefined;

function readsRgb(): boolean {
  if (encoderReadsRgb === undefined) {
    const rgb = encodePixels(Uint8Array.of(10, 200, 30, 240, 20, 120), RGB, 2, 1, 90);
    const rgba = encodePixels(Uint8Array.of(10, 200, 30, OPAQUE, 240, 20, 120, OPAQUE), RGBA, 2, 1, 90);
    encoderReadsRgb = rgb.length === rgba.length && rgb.every((byte, index) => byte === rgba[index]);
  }
  return encoderReadsRgb;
}

/**
 * Baseline JPEG of `rgb` (three bytes per pixel) at `quality` (1 to 100),
 * read as it is (no four-byte copy). With `allocate`, the JPEG is a view of
 * the memory it gave last, not a copy.
 */
export function encodeRgbAsJpeg(
  rgb: Uint8Array,
  width: number,
  height: number,
  quality: number,
  allocate?: EncoderAllocate,
): Uint8Array {
  if (!readsRgb()) return encodePixels(rgbToOpaqueRgba(rgb, width, height), RGBA, width, height, quality, allocate);
  return encodePixels(rgb, RGB, width, height, quality, allocate);
}

/** Baseline JPEG of `rgba` (alpha ignored) at `quality`. */
export function encodeRgbaAsJpeg(rgba: Uint8Array, width: number, height: number, quality: number): Uint8Array {
  return encodePixels(rgba, RGBA, width, height, quality);
}

/**
 * Mean absolute difference of R, G and B between decoded candidate pixels
 * (`candidateChannels` bytes a pixel) and reference pixels
 * (`referenceChannels` bytes a pixel); a fourth byte, alpha, is not
 * compared. 0 for no pixels.
 */
export function meanAbsChannelDiff(
  candidate: Uint8Array,
  candidateChannels: number,
  reference: Uint8Array,
  referenceChannels: number,
  pixels: number,
): number {
  if (pixels <= 0) return 0;
  let total = 0;
  for (let pixel = 0, at = 0, ref = 0; pixel < pixels; pixel += 1, at += candidateChannels, ref += referenceChannels) {
    total +=
      Math.abs(candidate[at] - reference[ref]) +
      Math.abs(candidate[at + 1] - reference[ref + 1]) +
      Math.abs(candidate[at + 2] - reference[ref + 2]);
  }
  return total / (pixels * RGB);
}

/** A candidate decoded back to RGB (tolerant, bounded by the size it was encoded at); another size fails. */
function decodeCandidate(
  jpeg: Uint8Array,
  width: number,
  height: number,
  what: string,
  allocate?: JpegDecodeAllocate,
): Uint8Array {
  const decoded = decodeJpegToRgb(jpeg, width, height, allocate);
  if (decoded.width !== width || decoded.height !== height) {
    throw new PdfEngineError(
      `${what} decoded to ${decoded.width} x ${decoded.height} instead of ${width} x ${height}.`,
    );
  }
  return decoded.rgb;
}

/**
 * The fidelity of a candidate JPEG: decoded again, the mean absolute
 * difference of R, G and B against the RGB that was encoded; 0 for an
 * empty image. A candidate that decodes to another size fails. With a
 * pool, the decode works in its buffers (the candidate's pixels in
 * "scratch", which `rgb` must not be).
 */
export function computeMeanAbsChannelDiffAgainstRgbTarget(
  jpeg: Uint8Array,
  rgb: Uint8Array,
  width: number,
  height: number,
  pool?: ImageBufferPool,
): number {
  if (width * height === 0) return 0;
  const decoded = decodeCandidate(jpeg, width, height, "A JPEG candidate", pool?.decoderAllocate("scratch"));
  return meanAbsChannelDiff(decoded, RGB, rgb, RGB, width * height);
}

/** The fidelity of a JPEG of a render: the mean absolute R, G and B difference against the render's RGBA. */
export function computeMeanAbsChannelDiffAgainstRgbaRender(
  jpeg: Uint8Array,
  render: { width: number; height: number; rgba: Uint8Array },
): number {
  const decoded = decodeCandidate(jpeg, render.width, render.height, "A JPEG of the render");
  return meanAbsChannelDiff(decoded, RGB, render.rgba, RGBA, render.width * render.height);
}
