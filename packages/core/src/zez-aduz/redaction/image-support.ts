// Whether an image XObject's pixels can be blanked and written back
// faithfully as 8-bit (or 1-bit stencil) Flate samples, and what its
// samples are: filters, size, colour model, /Decode, colour-key and soft
// masks. Every refusal is a sentence; nothing is decoded here.

import {
  type ImageDecodeTransform,
  resolveImageDecodeTransform,
  type SeparationTintTransform,
} from "../images/colour-conversion";
import {
  getImageColorSpaceInfo,
  imageColorSpaceLabel,
  type ImageOutputColorSpace,
  type ImageSourceColorSpace,
} from "../images/colour-space";
import { imageSizeIsDecodable, MAX_IMAGE_PIXELS } from "../images/jpeg-samples";
import {
  PDFArray,
  PDFBool,
  PDFName,
  PDFNumber,
  PDFRef,
  PDFStream,
  type PDFDict,
  type PDFObject,
} from "../streams/pdf-library";
import { extractPdfStreamFilterNames } from "../streams/stream-filters";

/** What an image's samples are, as far as redaction needs to know. */
export interface SupportedImageInfo {
  pixelWidth: number;
  pixelHeight: number;
  imageMask: boolean;
  /** Output channels: 1 (gray or stencil) or 3 (RGB). */
  channels: number;
  fillValue: number;
  outputColorSpace: ImageOutputColorSpace;
  sourceChannels: number;
  sourceColorSpace: ImageSourceColorSpace;
  /** Filter names joined by ">". */
  sourceFilterChain: string;
  invertSamples: boolean;
  imageMaskBlankBit: 0 | 1;
  maskArray?: number[];
  softMaskStream?: PDFStream;
  softMaskInvertSamples: boolean;
  paletteBytes?: Uint8Array;
  paletteChannels?: number;
  separationTintTransform?: SeparationTintTransform;
}

const SUPPORTED_FILTER_CHAINS: ReadonlySet<string> = new Set([
  "",
  "FlateDecode",
  "ASCII85Decode>FlateDecode",
  "RunLengthDecode",
  "DCTDecode",
]);
const DCT_CHAIN = "DCTDecode";
const MAX_SAMPLE = 255;
const CMYK_CHANNELS = 4;

const WIDTH = PDFName.of("Width");
const HEIGHT = PDFName.of("Height");
const IMAGE_MASK = PDFName.of("ImageMask");
const SMASK = PDFName.of("SMask");
const MASK = PDFName.of("Mask");
const BITS = PDFName.of("BitsPerComponent");
const DECODE = PDFName.of("Decode");
const SUBTYPE = PDFName.of("Subtype");

const NOT_YET = "is not supported by zez-aduz rectangle redaction yet.";
const NOT_YET_PLURAL = "are not supported by zez-aduz rectangle redaction yet.";

/** A stream's filter chain joined by `separator`, or undefined when /Filter is malformed. */
function filterChain(stream: PDFStream, separator: string): string | undefined {
  try {
    return extractPdfStreamFilterNames(stream).join(separator);
  } catch {
    return undefined;
  }
}

function positiveSize(dict: PDFDict, key: PDFName): number | undefined {
  const value = dict.lookup(key);
  const size = value instanceof PDFNumber ? value.asNumber() : Number.NaN;
  return Number.isInteger(size) && size > 0 ? size : undefined;
}

function numberText(value: PDFObject | undefined): string {
  return value instanceof PDFNumber ? String(value.asNumber()) : "unknown";
}

function numbersOf(array: PDFArray): number[] | undefined {
  const values = array.asArray().map((_, index) => {
    const value = array.lookup(index);
    return value instanceof PDFNumber ? value.asNumber() : Number.NaN;
  });
  return values.some(Number.isNaN) ? undefined : values;
}

/**
 * The sample value a blanked pixel of a colour-key masked image gets: the
 * highest value from 255 down that lies outside at least one channel's
 * [low high] range, so the blank is painted rather than masked out.
 * `maskArray` must hold two integers 0..255 per channel; undefined when it
 * does not, or when every value is masked.
 */
export function resolveColorKeyMaskFillValue(maskArray: readonly number[], channels: number): number | undefined {
  if (maskArray.length !== channels * 2) return undefined;
  if (!maskArray.every((value) => Number.isInteger(value) && value >= 0 && value <= MAX_SAMPLE)) return undefined;
  for (let value = MAX_SAMPLE; value >= 0; value -= 1) {
    for (let channel = 0; channel < channels; channel += 1) {
      const low = Math.min(maskArray[channel * 2], maskArray[channel * 2 + 1]);
      const high = Math.max(maskArray[channel * 2], maskArray[channel * 2 + 1]);
      if (value < low || value > high) return value;
    }
  }
  return undefined;
}

function stencilInfo(
  dict: PDFDict,
  base: Pick<SupportedImageInfo, "pixelWidth" | "pixelHeight" | "sourceFilterChain">,
): SupportedImageInfo | string {
  if (dict.has(SMASK) || dict.has(MASK))
    return "Image masks with nested masks are not supported by zez-aduz rectangle redaction yet.";
  const bits = dict.lookup(BITS);
  if (!(bits instanceof PDFNumber && bits.asNumber() === 1))
    return `ImageMask BitsPerComponent ${numberText(bits)} ${NOT_YET}`;
  const decode = dict.lookup(DECODE);
  const pair = decode instanceof PDFArray ? numbersOf(decode) : undefined;
  const blankBit =
    decode === undefined
      ? 0
      : pair?.length === 2 && pair[0] + pair[1] === 1 && (pair[0] === 0 || pair[0] === 1)
        ? pair[0]
        : undefined;
  if (blankBit === undefined) return "ImageMask Decode arrays are not supported by zez-aduz rectangle redaction yet.";
  return {
    ...base,
    imageMask: true,
    channels: 1,
    fillValue: MAX_SAMPLE,
    outputColorSpace: "DeviceGray",
    sourceChannels: 1,
    sourceColorSpace: "DeviceGray",
    invertSamples: false,
    imageMaskBlankBit: blankBit as 0 | 1,
    softMaskInvertSamples: false,
  };
}

/** The soft mask's stream and inversion, or the sentence that refuses it. */
function softMaskOf(dict: PDFDict, width: number, height: number): { stream: PDFStream; invert: boolean } | string {
  const entry = dict.get(SMASK);
  if (!(entry instanceof PDFRef)) return "Soft masks must be indirect image streams for zez-aduz rectangle redaction.";
  const stream = dict.context.lookup(entry);
  if (!(stream instanceof PDFStream))
    return "Soft mask image stream could not be resolved for zez-aduz rectangle redaction.";
  const maskDict = stream.dict;
  const subtype = maskDict.lookup(SUBTYPE);
  if (!(subtype instanceof PDFName && subtype.decodeText() === "Image"))
    return "Soft mask stream is not an image XObject.";
  if (maskDict.has(SMASK) || maskDict.has(MASK) || maskDict.has(IMAGE_MASK)) {
    return "Nested or masked soft-mask image XObjects are not supported by zez-aduz rectangle redaction yet.";
  }
  const chain = filterChain(stream, ">");
  if (chain === undefined || !SUPPORTED_FILTER_CHAINS.has(chain)) {
    return `Soft mask filter chain ${filterChain(stream, " > ") ?? "unknown"} ${NOT_YET}`;
  }
  const bits = maskDict.lookup(BITS);
  if (
    positiveSize(maskDict, WIDTH) !== width ||
    positiveSize(maskDict, HEIGHT) !== height ||
    !(bits instanceof PDFNumber && bits.asNumber() === 8)
  ) {
    return "Soft mask dimensions or bit depth do not match the base image for zez-aduz rectangle redaction.";
  }
  if (maskDict.has(PDFName.of("ColorSpace"))) {
    const space = getImageColorSpaceInfo(maskDict);
    if (!space || space.sourceColorSpace !== "DeviceGray") return `Soft mask color space ${NOT_YET}`;
  }
  const decode = resolveImageDecodeTransform(maskDict, 1);
  if (!decode) return `Soft mask Decode arrays ${NOT_YET_PLURAL}`;
  return { stream, invert: decode.invertSamples };
}

/** The colour-key /Mask array and the fill it allows, or the sentence that refuses it. */
function colourKeyOf(
  dict: PDFDict,
  sourceColorSpace: ImageSourceColorSpace,
  sourceChannels: number,
  decode: ImageDecodeTransform,
): { maskArray: number[]; fillValue: number } | string {
  const mask = dict.lookup(MASK);
  if (!(mask instanceof PDFArray)) {
    return "Image XObjects whose /Mask is a mask image are not supported by zez-aduz rectangle redaction yet.";
  }
  if (dict.has(SMASK))
    return "Image XObjects that combine /Mask and /SMask are not supported by zez-aduz rectangle redaction yet.";
  if (sourceColorSpace !== "DeviceRGB" && sourceColorSpace !== "DeviceGray") {
    return "Color-key masks are only supported for DeviceRGB/DeviceGray image XObjects during zez-aduz rectangle redaction.";
  }
  if (decode.invertSamples)
    return "Color-key masks with non-default Decode arrays are not supported by zez-aduz rectangle redaction yet.";
  const maskArray = numbersOf(mask);
  const fillValue = maskArray && resolveColorKeyMaskFillValue(maskArray, sourceChannels);
  if (!maskArray || fillValue === undefined) {
    return "Color-key mask arrays are malformed or leave no visible fill sample for zez-aduz rectangle redaction.";
  }
  return { maskArray, fillValue };
}

/**
 * The samples of an image XObject that redaction can rewrite, or the
 * sentence that refuses it, testing in order: the filter chain, the size
 * (within `MAX_IMAGE_PIXELS`), a stencil mask's rules, 8 bits per
 * component, a colour space with colour information, the /Decode
 * inversion, a colour-key /Mask and a soft mask. An inverting /Decode on
 * JPEG-coded CMYK is refused: the decoder has already converted those
 * samples, so the inversion could not be applied exactly once.
 */
export function resolveSupportedImageInfo(stream: PDFStream): SupportedImageInfo | string {
  const dict = stream.dict;
  const sourceFilterChain = filterChain(stream, ">");
  if (sourceFilterChain === undefined || !SUPPORTED_FILTER_CHAINS.has(sourceFilterChain)) {
    return `Image filter chain ${filterChain(stream, " > ") ?? "unknown"} ${NOT_YET}`;
  }
  const pixelWidth = positiveSize(dict, WIDTH);
  const pixelHeight = positiveSize(dict, HEIGHT);
  if (pixelWidth === undefined || pixelHeight === undefined) return "Image dimensions are missing or invalid.";
  if (!imageSizeIsDecodable(pixelWidth, pixelHeight, CMYK_CHANNELS)) {
    return (
      `Image of ${pixelWidth} x ${pixelHeight} pixels is beyond the ${MAX_IMAGE_PIXELS}-pixel limit of zez-aduz` +
      " rectangle redaction."
    );
  }
  const base = { pixelWidth, pixelHeight, sourceFilterChain };
  const imageMask = dict.lookup(IMAGE_MASK);
  if (imageMask instanceof PDFBool && imageMask.asBoolean()) return stencilInfo(dict, base);
  const bits = dict.lookup(BITS);
  if (!(bits instanceof PDFNumber && bits.asNumber() === 8)) return `BitsPerComponent ${numberText(bits)} ${NOT_YET}`;
  const space = getImageColorSpaceInfo(dict);
  if (!space) return `Image color space ${imageColorSpaceLabel(dict)} ${NOT_YET}`;
  const decode = resolveImageDecodeTransform(dict, space.sourceChannels);
  if (!decode) return `Image Decode arrays ${NOT_YET_PLURAL}`;
  if (decode.invertSamples && sourceFilterChain === DCT_CHAIN && space.sourceColorSpace === "DeviceCMYK") {
    return `Image Decode arrays that invert JPEG-coded CMYK samples ${NOT_YET_PLURAL}`;
  }
  let fillValue = MAX_SAMPLE;
  let maskArray: number[] | undefined;
  if (dict.has(MASK)) {
    const colourKey = colourKeyOf(dict, space.sourceColorSpace, space.sourceChannels, decode);
    if (typeof colourKey === "string") return colourKey;
    ({ maskArray, fillValue } = colourKey);
  }
  let softMask: { stream: PDFStream; invert: boolean } | undefined;
  if (dict.has(SMASK)) {
    const found = softMaskOf(dict, pixelWidth, pixelHeight);
    if (typeof found === "string") return found;
    softMask = found;
  }
  return {
    ...base,
    imageMask: false,
    channels: space.outputChannels,
    fillValue,
    outputColorSpace: space.outputColorSpace,
    sourceChannels: space.sourceChannels,
    sourceColorSpace: space.sourceColorSpace,
    invertSamples: decode.invertSamples,
    imageMaskBlankBit: 0,
    maskArray,
    softMaskStream: softMask?.stream,
    softMaskInvertSamples: softMask?.invert ?? false,
    paletteBytes: space.paletteBytes,
    paletteChannels: space.paletteChannels,
    separationTintTransform: space.separationTintTransform,
  };
}
