// JPEG (DCTDecode) samples through jpeg-js, bounded before anything is
// allocated: the image dictionary's size is checked first, and jpeg-js is
// told that size as its resolution limit, so a JPEG whose frame claims more
// pixels than its dictionary stops at the frame header.

import { decode } from "jpeg-js";

/** The most pixels one image may have for its samples to be decoded (100 megapixels). */
export const MAX_IMAGE_PIXELS = 100_000_000;
// jpeg-js counts its component buffers and output against this.
const JPEG_MEMORY_LIMIT_MB = 1024;
const PIXELS_PER_MEGAPIXEL = 1_000_000;
const RGB_CHANNELS = 3;

/** Decoded JPEG samples, three bytes (RGB) a pixel, rows top to bottom. */
export interface JpegRgbSamples {
  width: number;
  height: number;
  rgb: Uint8Array;
}

/**
 * True when `width` × `height` × `channels` is a whole, positive sample count
 * within `MAX_IMAGE_PIXELS` pixels; checked before any sample buffer exists.
 */
export function imageSizeIsDecodable(width: number, height: number, channels: number): boolean {
  return Number.isInteger(width) && Number.isInteger(height) && width > 0 && height > 0
    && width * height <= MAX_IMAGE_PIXELS && Number.isSafeInteger(width * height * channels);
}

/**
 * Decodes JPEG bytes to RGB with tolerant decoding; `expectedWidth` and
 * `expectedHeight` (the dictionary's size) bound the frame jpeg-js accepts.
 * Four-component JPEGs come out as jpeg-js converts them. Fails with
 * jpeg-js's message on corrupt data, a larger frame or the memory limit.
 */
export function decodeJpegToRgb(bytes: Uint8Array, expectedWidth: number, expectedHeight: number): JpegRgbSamples {
  if (!imageSizeIsDecodable(expectedWidth, expectedHeight, RGB_CHANNELS)) {
    throw new Error(`A ${expectedWidth} x ${expectedHeight} image is beyond the ${MAX_IMAGE_PIXELS}-pixel decoding limit.`);
  }
  const image = decode(bytes, {
    useTArray: true,
    formatAsRGBA: false,
    tolerantDecoding: true,
    // Half a pixel of slack keeps the division from rounding the limit below the size.
    maxResolutionInMP: (expectedWidth * expectedHeight + 0.5) / PIXELS_PER_MEGAPIXEL,
    maxMemoryUsageInMB: JPEG_MEMORY_LIMIT_MB,
  });
  return { width: image.width, height: image.height, rgb: image.data };
}
