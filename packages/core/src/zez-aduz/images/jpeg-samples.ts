// JPEG (DCTDecode) samples through jpeg-js, read as a PDF reader paints
// them, bounded before anything is allocated: the image dictionary's size
// is checked first, and jpeg-js is told that size as its resolution limit,
// so a JPEG whose frame claims more pixels than its dictionary stops at the
// frame header.

import { PdfEngineError } from "../contracts/engine-error";
import { decode } from "jpeg-js";
import { convertCmykToRgbBytes } from "./colour-conversion";

/** The most pixels one image may have for its samples to be decoded (100 megapixels). */
export const MAX_IMAGE_PIXELS = 100_000_000;
// jpeg-js counts its component buffers and output against this.
const JPEG_MEMORY_LIMIT_MB = 1024;
const PIXELS_PER_MEGAPIXEL = 1_000_000;
const RGB_CHANNELS = 3;
const CMYK_CHANNELS = 4;
const MAX_SAMPLE = 255;

/** The typed arrays the JPEG decoder asks for. */
export type JpegBufferType = Int32ArrayConstructor | Uint8ArrayConstructor;

/**
 * Where the JPEG decoder takes its buffers: exactly `length` values of
 * `Type`, which may hold an earlier decode's values, for its working stores
 * ("coefficients", "lines", "samples") or the pixels it returns ("pixels").
 */
export type JpegDecodeAllocate = (
  Type: JpegBufferType,
  length: number,
  use: "coefficients" | "lines" | "samples" | "pixels",
) => Int32Array | Uint8Array;

/** Decoded JPEG samples, three bytes (RGB) a pixel, rows top to bottom. */
export interface JpegRgbSamples {
  width: number;
  height: number;
  rgb: Uint8Array;
  /** Components of the JPEG's frame: 1 (gray), 3 (RGB or YCbCr) or 4 (CMYK or YCCK). */
  components: number;
}

/** How a PDF reader's DCT filter and the image dictionary read the samples. */
export interface JpegReadOptions {
  /** The /Decode array inverts every sample (of the filter's output, before any colour conversion). */
  invertSamples?: boolean;
  /** The /DecodeParms /ColorTransform, which counts only when the JPEG carries no Adobe marker. */
  colorTransform?: boolean;
}

/**
 * True when `width` × `height` × `channels` is a whole, positive sample count
 * within `MAX_IMAGE_PIXELS` pixels; checked before any sample buffer exists.
 */
export function imageSizeIsDecodable(width: number, height: number, channels: number): boolean {
  return (
    Number.isInteger(width) &&
    Number.isInteger(height) &&
    width > 0 &&
    height > 0 &&
    width * height <= MAX_IMAGE_PIXELS &&
    Number.isSafeInteger(width * height * channels)
  );
}

interface JpegComponentSamples {
  width: number;
  height: number;
  components: number;
  data: Uint8Array;
}

/**
 * The filter's samples as RGB, the way a reader paints them: gray
 * repeated, RGB as it is, CMYK through the shared conversion; each sample
 * inverted first when the /Decode array says so. Written into `into` when
 * given (it must hold width × height × 3 bytes).
 */
function componentSamplesToRgb(image: JpegComponentSamples, invert: boolean, into?: Uint8Array): Uint8Array {
  const pixels = image.width * image.height;
  const rgb = into ?? new Uint8Array(pixels * RGB_CHANNELS);
  const samples = image.data;
  const flip = invert ? MAX_SAMPLE : 0;
  switch (image.components) {
    case 1:
      for (let pixel = 0, out = 0; pixel < pixels; pixel += 1, out += RGB_CHANNELS) {
        const gray = flip ? flip - samples[pixel] : samples[pixel];
        rgb[out] = gray;
        rgb[out + 1] = gray;
        rgb[out + 2] = gray;
      }
      return rgb;
    case RGB_CHANNELS:
      for (let index = 0; index < pixels * RGB_CHANNELS; index += 1) {
        rgb[index] = flip ? flip - samples[index] : samples[index];
      }
      return rgb;
    case CMYK_CHANNELS:
      if (invert) for (let index = 0; index < samples.length; index += 1) samples[index] = MAX_SAMPLE - samples[index];
      return convertCmykToRgbBytes(samples, rgb);
    default:
      throw new PdfEngineError(`A JPEG of ${image.components} components has no colour model.`);
  }
}

/**
 * Decodes JPEG bytes to RGB with tolerant decoding, as a PDF reader paints
 * them; `expectedWidth` and `expectedHeight` (the dictionary's size) bound
 * the frame jpeg-js accepts. The Adobe marker's transform flag decides
 * whether YCbCr or YCCK samples are converted (without the marker,
 * `options.colorTransform`, else the JPEG default: three components
 * converted, four not); four-component samples are CMYK as stored, never
 * inverted by the marker: only an inverting /Decode (`invertSamples`)
 * inverts them, before the CMYK conversion. Fails with jpeg-js's message
 * on corrupt data, a larger frame or the memory limit. With `allocate`,
 * the decoder's buffers and the returned pixels come from it (the pixels
 * are then the caller's memory, valid as long as it says).
 */
export function decodeJpegToRgb(
  bytes: Uint8Array,
  expectedWidth: number,
  expectedHeight: number,
  allocate?: JpegDecodeAllocate,
  read: JpegReadOptions = {},
): JpegRgbSamples {
  if (!imageSizeIsDecodable(expectedWidth, expectedHeight, CMYK_CHANNELS)) {
    throw new PdfEngineError(
      `A ${expectedWidth} x ${expectedHeight} image is beyond the ${MAX_IMAGE_PIXELS}-pixel decoding limit.`,
    );
  }
  const options = {
    useTArray: true as const,
    tolerantDecoding: true,
    // Our jpeg-js answers each component's samples, colour-transformed as the marker says, when asked.
    componentSamples: true,
    ...(read.colorTransform === undefined ? {} : { colorTransform: read.colorTransform }),
    // Half a pixel of slack keeps the division from rounding the limit below the size.
    maxResolutionInMP: (expectedWidth * expectedHeight + 0.5) / PIXELS_PER_MEGAPIXEL,
    maxMemoryUsageInMB: JPEG_MEMORY_LIMIT_MB,
    // Our jpeg-js takes its buffers from `allocate` when given.
    ...(allocate ? { allocate } : {}),
  };
  const image = (decode as unknown as (data: Uint8Array, opts: typeof options) => JpegComponentSamples)(bytes, options);
  if (!(image.data instanceof Uint8Array) || image.data.length !== image.width * image.height * image.components) {
    throw new PdfEngineError("The JPEG decoder gave no component samples (is its patch applied?).");
  }
  const into = allocate?.(Uint8Array, image.width * image.height * RGB_CHANNELS, "pixels") as Uint8Array | undefined;
  return {
    width: image.width,
    height: image.height,
    components: image.components,
    rgb: componentSamplesToRgb(image, read.invertSamples === true, into),
  };
}
