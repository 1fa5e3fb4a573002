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

/** The typed arrays the JPEG decoder asks for. */
export type JpegBufferType = Int32ArrayConstructor | Uint8ArrayConstructor;

/**
 * Where the JPEG decoder takes its buffers: exactly `length` values of
 * `Type`, which may hold an earlier decode's values, for its working stores
 * ("coefficients", "lines", "samples") or the pixels it returns ("pixels").
 */
export type JpegDecodeAllocate = (Type: JpegBufferType, length: number,
  use: "coefficients" | "lines" | "samples" | "pixels") => Int32Array | Uint8Array;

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
 * With `allocate`, the decoder's buffers and the returned pixels come from
 * it (the pixels are then the caller's memory, valid as long as it says).
 */
export function decodeJpegToRgb(bytes: Uint8Array, expectedWidth: number, expectedHeight: number,
  allocate?: JpegDecodeAllocate): JpegRgbSamples {
  if (!imageSizeIsDecodable(expectedWidth, expectedHeight, RGB_CHANNELS)) {
    throw new Error(`A ${expectedWidth} x ${expectedHeight} image is beyond the ${MAX_IMAGE_PIXELS}-pixel decoding limit.`);
  }
  const options = {
    useTArray: true as const,
    formatAsRGBA: false,
    tolerantDecoding: true,
    // Half a pixel of slack keeps the division from rounding the limit below the size.
    maxResolutionInMP: (expectedWidth * expectedHeight + 0.5) / PIXELS_PER_MEGAPIXEL,
    maxMemoryUsageInMB: JPEG_MEMORY_LIMIT_MB,
    // Our jpeg-js takes its buffers from `allocate` when given.
    ...(allocate ? { allocate } : {}),
  };
  const image = decode(bytes, options);
  return { width: image.width, height: image.height, rgb: image.data };
}
