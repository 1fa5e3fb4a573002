// The samples of an image under a redaction box, decoded into the form the
// blanked copy is written in: 8-bit rows top to bottom in the output space
// (palettes, separations and CMYK expanded, /Decode inversions applied
// once), or a stencil mask's packed bits. Each decode is bounded by the
// length the dictionary's size gives.

import { PdfEngineError } from "../contracts/engine-error";
import {
  buildSeparationRgbLookup,
  convertCmykToRgbBytes,
  expandIndexedSamples,
  expandSeparationSamples,
  invertSampleBytes,
} from "../images/colour-conversion";
import { decodeJpegToRgb } from "../images/jpeg-samples";
import type { PDFStream } from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import type { ImageRedactionPlan } from "./image-plan";

const DCT_CHAIN = "DCTDecode";
const RGB_CHANNELS = 3;
const BITS_PER_BYTE = 8;
// A decode may run this far past the expected length before it is cut off;
// the length check below then names both lengths.
const DECODE_SLACK_BYTES = 64 * 1024;
const SOFT_MASK_WIDE_FACTOR = 4;
// jpeg-js's words when a frame has more pixels than it was allowed.
const RESOLUTION_LIMIT = /maxResolutionInMP/u;

function decodeBounded(stream: PDFStream, expected: number): Uint8Array {
  return decodePdfStreamBytes(stream, { maxDecodedBytes: expected * SOFT_MASK_WIDE_FACTOR + DECODE_SLACK_BYTES });
}

function lengthFailure(prefix: string, length: number, expected: number, suffix: string): PdfEngineError {
  return new PdfEngineError(`${prefix} decoded to ${length} bytes; expected ${expected} ${suffix}`);
}

function firstChannel(rgb: Uint8Array, pixels: number): Uint8Array {
  const samples = new Uint8Array(pixels);
  for (let pixel = 0; pixel < pixels; pixel += 1) samples[pixel] = rgb[pixel * RGB_CHANNELS];
  return samples;
}

/** One-byte or three-byte source samples as output samples of the plan's output space. */
function toOutputSamples(plan: ImageRedactionPlan, samples: Uint8Array): Uint8Array {
  switch (plan.sourceColorSpace) {
    case "DeviceCMYK":
      return convertCmykToRgbBytes(samples);
    case "Indexed":
      return expandIndexedSamples(
        samples,
        plan.paletteBytes ?? new Uint8Array(0),
        plan.paletteChannels ?? 1,
        plan.outputColorSpace === "DeviceRGB",
      );
    case "Separation":
      if (!plan.separationTintTransform)
        throw new PdfEngineError(`Image XObject /${plan.name} lost its tint transform.`);
      return expandSeparationSamples(samples, buildSeparationRgbLookup(plan.separationTintTransform));
    default:
      return samples;
  }
}

/**
 * The JPEG's RGB samples at the dictionary's size. A frame larger than the
 * dictionary stops at its header (the decoder's resolution limit) and
 * counts as unexpected dimensions, like a smaller one; other decoder
 * failures are named with the decoder's message.
 */
function decodeJpegAtSize(stream: PDFStream, width: number, height: number, prefix: string) {
  const unexpected = `${prefix} decoded to unexpected dimensions during zez-aduz rectangle redaction.`;
  let image;
  try {
    image = decodeJpegToRgb(getPdfStreamEncodedBytes(stream), width, height);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    if (RESOLUTION_LIMIT.test(message)) throw new PdfEngineError(unexpected);
    throw new PdfEngineError(`${prefix} could not be decoded as JPEG for zez-aduz rectangle redaction: ${message}`);
  }
  if (image.width !== width || image.height !== height) throw new PdfEngineError(unexpected);
  return image;
}

function decodeJpegSamples(plan: ImageRedactionPlan): Uint8Array {
  const { pixelWidth: width, pixelHeight: height } = plan;
  const image = decodeJpegAtSize(plan.stream, width, height, `Image XObject /${plan.name}`);
  // One-channel spaces (gray, palette, separation) read the JPEG's single
  // component, which the decoder repeats into R, G and B.
  if (plan.sourceChannels === 1) {
    const samples = firstChannel(image.rgb, width * height);
    return toOutputSamples(plan, plan.invertSamples ? invertSampleBytes(samples) : samples);
  }
  // CMYK JPEGs with an inverting /Decode are refused at planning; RGB ones are inverted here, once.
  return plan.invertSamples ? invertSampleBytes(image.rgb) : image.rgb;
}

/**
 * The plan's image samples ready for blanking: a stencil mask's rows of
 * ceil(width / 8) bytes; otherwise `channels` bytes a pixel. Fails with a
 * `PdfEngineError` when the data decodes to another length or size.
 */
export function decodeImageBytesForRedaction(plan: ImageRedactionPlan): Uint8Array {
  const { pixelWidth: width, pixelHeight: height, name } = plan;
  if (plan.imageMask) {
    const expected = Math.ceil(width / BITS_PER_BYTE) * height;
    const bits = decodeBounded(plan.stream, expected);
    if (bits.length !== expected) {
      throw lengthFailure(`ImageMask XObject /${name}`, bits.length, expected, "for zez-aduz rectangle redaction.");
    }
    return new Uint8Array(bits);
  }
  if (plan.sourceFilterChain === DCT_CHAIN) return decodeJpegSamples(plan);
  const expected = width * height * plan.sourceChannels;
  const decoded = decodeBounded(plan.stream, expected);
  if (decoded.length !== expected) {
    throw lengthFailure(`Image XObject /${name}`, decoded.length, expected, "for zez-aduz rectangle redaction.");
  }
  const samples = plan.invertSamples ? invertSampleBytes(decoded) : decoded;
  const output = toOutputSamples(plan, samples);
  // The blanking writes into the samples: never into the stream's own bytes.
  return output === decoded ? new Uint8Array(decoded) : output;
}

/**
 * The soft mask's gray samples (one byte a pixel), inverted when its
 * /Decode inverts; undefined without a soft mask. A JPEG mask takes its
 * first channel; other data must decode to width × height bytes, or four
 * times that (the first of every four is kept).
 */
export function decodeSoftMaskBytesForRedaction(plan: ImageRedactionPlan): Uint8Array | undefined {
  const stream = plan.softMaskStream;
  if (!stream) return undefined;
  const { pixelWidth: width, pixelHeight: height, name } = plan;
  const pixels = width * height;
  const prefix = `Soft mask for image XObject /${name}`;
  let samples: Uint8Array;
  if (extractPdfStreamFilterNames(stream).join(">") === DCT_CHAIN) {
    samples = firstChannel(decodeJpegAtSize(stream, width, height, prefix).rgb, pixels);
  } else {
    const decoded = decodeBounded(stream, pixels);
    if (decoded.length === pixels) samples = new Uint8Array(decoded);
    else if (decoded.length === pixels * SOFT_MASK_WIDE_FACTOR) {
      samples = new Uint8Array(pixels);
      for (let pixel = 0; pixel < pixels; pixel += 1) samples[pixel] = decoded[pixel * SOFT_MASK_WIDE_FACTOR];
    } else {
      throw lengthFailure(prefix, decoded.length, pixels, "during zez-aduz rectangle redaction.");
    }
  }
  return plan.softMaskInvertSamples ? invertSampleBytes(samples) : samples;
}
