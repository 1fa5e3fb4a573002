// The image XObjects image recompression may rewrite: filter chain, size,
// depth, colour space, /Decode and soft mask checked, and the samples
// decoded, one image at a time so that only one image's pixels are held.

import { resolveImageDecodeTransform } from "../images/colour-conversion";
import { decodeJpegToRgb, imageSizeIsDecodable } from "../images/jpeg-samples";
import { StreamDecodeLimitError } from "../streams/bounded-decode";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import type { ImageBufferPool } from "./image-buffer-pool";
import { getImageColorSpaceInfo, type OptimizableColorSpace } from "./image-color";
import type { SeparationTintTransform } from "../images/colour-conversion";

/** The filter chains whose images are taken ("" is unfiltered). */
export const SUPPORTED_IMAGE_FILTER_CHAINS: ReadonlySet<string> = new Set([
  "",
  "FlateDecode",
  "ASCII85Decode>FlateDecode",
  "RunLengthDecode",
  "DCTDecode",
]);

export interface OptimizableImage {
  ref: PDFRef;
  stream: PDFStream;
  width: number;
  height: number;
  sourceFilterChain: string;
  channels: number;
  colorSpace: OptimizableColorSpace;
  /** Width x height x channels bytes; one byte a pixel for a Separation JPEG; empty for other JPEG sources. */
  decodedBytes: Uint8Array;
  encodedSize: number;
  paletteBytes?: Uint8Array;
  paletteChannels?: number;
  softMaskRef?: PDFRef;
  softMaskStream?: PDFStream;
  replacementColorSpace: PDFObject;
  precomputedRgbBytes?: Uint8Array;
  separationTintTransform?: SeparationTintTransform;
  invertSamples: boolean;
  /** The replacement keeps /Decode (same colour space and component count); otherwise the inversion is applied to the pixels. */
  keepsDecode: boolean;
  /** JPEG sources: `precomputedRgbBytes` already has the /Decode inversion applied. */
  decodeApplied?: boolean;
}

/** Why an image was not taken: ineligible (silently), or its samples are past the decoding limits. */
export type ImageRefusal = "ineligible" | "beyondLimits";

const SUBTYPE = PDFName.of("Subtype");
const IMAGE = PDFName.of("Image");
const SMASK = PDFName.of("SMask");
const MASK = PDFName.of("Mask");
const IMAGE_MASK = PDFName.of("ImageMask");
const DECODE = PDFName.of("Decode");
const EIGHT_BITS = 8;
const JPEG_CHAIN = "DCTDecode";
const INDEXED_NORMAL = [0, 255];
const INDEXED_INVERTED = [255, 0];

function positiveInteger(dict: PDFDict, key: string): number | undefined {
  const value = dict.lookup(PDFName.of(key));
  return value instanceof PDFNumber && Number.isInteger(value.asNumber()) && value.asNumber() > 0
    ? value.asNumber()
    : undefined;
}

function isImage(object: PDFObject | undefined): object is PDFStream {
  return object instanceof PDFStream && object.dict.lookup(SUBTYPE) === IMAGE;
}

function filterChain(stream: PDFStream): string | undefined {
  try {
    return extractPdfStreamFilterNames(stream).join(">");
  } catch {
    return undefined;
  }
}

/** An Indexed image's /Decode in index units: absent, [0 255] or [255 0]; [0 1] would map every index to 0 or 1. */
function indexedDecodeInverts(dict: PDFDict): boolean | undefined {
  const decode = dict.lookup(DECODE);
  if (decode === undefined) return false;
  if (!(decode instanceof PDFArray) || decode.size() !== 2) return undefined;
  const pair = [decode.lookup(0), decode.lookup(1)].map((value) =>
    value instanceof PDFNumber ? value.asNumber() : NaN,
  );
  if (pair[0] === INDEXED_NORMAL[0] && pair[1] === INDEXED_NORMAL[1]) return false;
  if (pair[0] === INDEXED_INVERTED[0] && pair[1] === INDEXED_INVERTED[1]) return true;
  return undefined;
}

function softMaskOf(dict: PDFDict, width: number, height: number): { ref?: PDFRef; stream?: PDFStream } | undefined {
  const entry = dict.get(SMASK);
  if (entry === undefined) return {};
  if (!(entry instanceof PDFRef)) return undefined;
  const mask = dict.context.lookup(entry);
  if (
    !isImage(mask) ||
    positiveInteger(mask.dict, "Width") !== width ||
    positiveInteger(mask.dict, "Height") !== height ||
    positiveInteger(mask.dict, "BitsPerComponent") !== EIGHT_BITS
  )
    return undefined;
  return { ref: entry, stream: mask };
}

const DECODE_PARMS = PDFName.of("DecodeParms");
const COLOR_TRANSFORM = PDFName.of("ColorTransform");

/** The /DecodeParms /ColorTransform of a DCT image (0 or 1), when it is given. */
function dctColorTransform(dict: PDFDict): boolean | undefined {
  const parms = dict.lookup(DECODE_PARMS);
  const dictionary = parms instanceof PDFArray ? parms.lookup(0) : parms;
  if (!(dictionary instanceof PDFDict)) return undefined;
  const value = dictionary.lookup(COLOR_TRANSFORM);
  return value instanceof PDFNumber ? value.asNumber() !== 0 : undefined;
}

/** Slack over the declared sample count a filter may write: a predictor byte per row, and the stored data itself. */
function decodeLimit(expected: number, height: number, stream: PDFStream): number {
  return expected + height + getPdfStreamEncodedBytes(stream).length + 1024;
}

/**
 * The image at `ref` as an `OptimizableImage`, or the reason it is not
 * taken: "ineligible" for a failed test (filter chain, size, depth, colour
 * space, /Decode, soft mask, a JPEG that does not decode to its size, other
 * samples of another length); "beyondLimits" when width x height x
 * channels passes 100 megapixels or the data decodes past what its size
 * allows. Fails with the decoder's error when a non-JPEG image's filters
 * fail on corrupt data. With a pool, a JPEG is decoded in its buffers, its
 * pixels in "source" (valid until the next image is resolved).
 */
export function resolveOptimizableImageStream(
  pdfDoc: PDFDocument,
  ref: PDFRef,
  stream: PDFStream,
  pool?: ImageBufferPool,
): OptimizableImage | ImageRefusal {
  const dict = stream.dict;
  const chain = filterChain(stream);
  const width = positiveInteger(dict, "Width");
  const height = positiveInteger(dict, "Height");
  if (
    chain === undefined ||
    !SUPPORTED_IMAGE_FILTER_CHAINS.has(chain) ||
    width === undefined ||
    height === undefined ||
    positiveInteger(dict, "BitsPerComponent") !== EIGHT_BITS
  )
    return "ineligible";
  const colour = getImageColorSpaceInfo(dict);
  if (!colour) return "ineligible";
  const invertSamples =
    colour.colorSpace === "Indexed"
      ? indexedDecodeInverts(dict)
      : resolveImageDecodeTransform(dict, colour.channels)?.invertSamples;
  if (invertSamples === undefined) return "ineligible";
  const softMask = softMaskOf(dict, width, height);
  if (!softMask) return "ineligible";
  if (!imageSizeIsDecodable(width, height, colour.channels)) return "beyondLimits";
  const expected = width * height * colour.channels;
  const base = {
    ref,
    stream,
    width,
    height,
    sourceFilterChain: chain,
    channels: colour.channels,
    colorSpace: colour.colorSpace,
    encodedSize: getPdfStreamEncodedBytes(stream).length,
    paletteBytes: colour.paletteBytes,
    paletteChannels: colour.paletteChannels,
    softMaskRef: softMask.ref,
    softMaskStream: softMask.stream,
    replacementColorSpace: colour.replacementColorSpace,
    separationTintTransform: colour.separationTintTransform,
    invertSamples,
    keepsDecode: colour.keepsColorModel,
  };
  if (chain === JPEG_CHAIN) {
    // The RGB a reader paints: the Adobe marker's colour transform, and an inverting /Decode applied to the
    // filter's samples before CMYK is converted, unless /Decode stays in the replacement (an RGB model) or
    // the samples are a Separation's tints, which the tint lookup inverts.
    const applyDecode = invertSamples && !colour.keepsColorModel && !colour.separationTintTransform;
    let rgb: Uint8Array;
    try {
      const decoded = decodeJpegToRgb(
        getPdfStreamEncodedBytes(stream),
        width,
        height,
        pool?.decoderAllocate("source"),
        { invertSamples: applyDecode, colorTransform: dctColorTransform(dict) },
      );
      // A frame of another size, or of another component count than the colour space, is not read as a reader would.
      if (decoded.width !== width || decoded.height !== height || decoded.components !== colour.channels) {
        return "ineligible";
      }
      rgb = decoded.rgb;
    } catch {
      return "ineligible";
    }
    if (colour.separationTintTransform) {
      const samples = new Uint8Array(width * height);
      for (let pixel = 0; pixel < samples.length; pixel += 1) samples[pixel] = rgb[pixel * 3];
      return { ...base, decodedBytes: samples };
    }
    return { ...base, decodedBytes: new Uint8Array(0), precomputedRgbBytes: rgb, decodeApplied: applyDecode };
  }
  let decoded: Uint8Array;
  try {
    decoded = decodePdfStreamBytes(stream, { maxDecodedBytes: decodeLimit(expected, height, stream) });
  } catch (error) {
    if (error instanceof StreamDecodeLimitError) return "beyondLimits";
    throw error;
  }
  if (decoded.length !== expected) return decoded.length > expected ? "beyondLimits" : "ineligible";
  return { ...base, decodedBytes: decoded };
}

/** Counts of the inventory, filled in as it is walked. */
export interface ImageInventoryCounts {
  skippedMasked: number;
  beyondLimits: number;
}

/**
 * The eligible images of the document, in object-number order, each
 * resolved (and its samples decoded) only when the walk reaches it, so
 * that a caller recompressing each before asking for the next holds one
 * image at a time. Soft masks of images are passed over; images with
 * /Mask or /ImageMask, and ineligible images with /SMask, count as skipped
 * masked; images past the decoding limits are counted apart. With a pool,
 * each image's decoded pixels live in its buffers until the next is asked.
 */
export function* collectOptimizableImageStreams(
  pdfDoc: PDFDocument,
  counts: ImageInventoryCounts,
  pool?: ImageBufferPool,
): Generator<OptimizableImage> {
  const objects = pdfDoc.context
    .enumerateIndirectObjects()
    .sort(
      ([left], [right]) => left.objectNumber - right.objectNumber || left.generationNumber - right.generationNumber,
    );
  const softMasks = new Set<string>();
  for (const [, object] of objects) {
    if (!isImage(object)) continue;
    const mask = object.dict.get(SMASK);
    if (mask instanceof PDFRef) softMasks.add(mask.toString());
  }
  for (const [ref, object] of objects) {
    if (!isImage(object) || softMasks.has(ref.toString())) continue;
    if (object.dict.has(MASK) || object.dict.has(IMAGE_MASK)) {
      counts.skippedMasked += 1;
      continue;
    }
    const resolved = resolveOptimizableImageStream(pdfDoc, ref, object, pool);
    if (resolved === "beyondLimits") counts.beyondLimits += 1;
    else if (resolved === "ineligible") {
      if (object.dict.has(SMASK)) counts.skippedMasked += 1;
    } else yield resolved;
  }
}
