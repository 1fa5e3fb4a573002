// The colour side of image recompression: which image colour spaces the
// optimizer takes, what the replacement JPEG is labelled, and the image's
// samples as the RGB the JPEG encodes. Conversions (CMYK, Separation tint
// lookup, palettes, the /Decode rule) come from the shared image module.

import {
  buildSeparationRgbLookup,
  convertCmykToRgbBytes,
  expandIndexedSamples,
  expandSeparationSamples,
  invertSampleBytes,
  type SeparationTintTransform,
} from "../images/colour-conversion";
import { getImageColorSpaceInfo as readImageColourModel } from "../images/colour-space";
import { PDFArray, PDFDict, PDFName, PDFStream, type PDFObject } from "../streams/pdf-library";

export type OptimizableColorSpace = "DeviceGray" | "DeviceRGB" | "DeviceCMYK" | "Indexed";

/** How the optimizer reads an image's colour space; undefined for an ineligible one. */
export interface OptimizerImageColorSpace {
  colorSpace: OptimizableColorSpace;
  /** Samples per pixel of the decoded data: 1, 3 or 4. */
  channels: number;
  /** The replacement's /ColorSpace: DeviceRGB, or the image's own value for an RGB ICC profile. */
  replacementColorSpace: PDFObject;
  /** True when the replacement keeps the colour space and component count (RGB sources): /Decode may stay. */
  keepsColorModel: boolean;
  paletteBytes?: Uint8Array;
  paletteChannels?: number;
  separationTintTransform?: SeparationTintTransform;
}

const COLOR_SPACE = PDFName.of("ColorSpace");
const DEVICE_RGB = PDFName.of("DeviceRGB");
const RGB = 3;
const CMYK = 4;

function firstName(value: PDFObject | undefined): string | undefined {
  if (value instanceof PDFName) return value.decodeText();
  if (value instanceof PDFArray && value.size() > 0) {
    const first = value.lookup(0);
    return first instanceof PDFName ? first.decodeText() : undefined;
  }
  return undefined;
}

function isIccBased(value: PDFObject | undefined): value is PDFArray {
  return value instanceof PDFArray && firstName(value) === "ICCBased" && value.lookup(1) instanceof PDFStream;
}

/**
 * The optimizer's colour-space table for an image dictionary: DeviceRGB
 * and DeviceGray (a name, or an array whose first item is that name),
 * DeviceCMYK (name only), ICCBased with 3 or 1 components (CMYK profiles
 * are ineligible), Indexed over gray, RGB, CMYK or such a profile, and a
 * Black or K Separation with a type 2 tint transform (1 channel, counted
 * as gray). Every replacement is labelled DeviceRGB, the three components
 * the JPEG holds, except an RGB profile, which stays. Undefined otherwise.
 */
export function getImageColorSpaceInfo(dict: PDFDict): OptimizerImageColorSpace | undefined {
  const value = dict.lookup(COLOR_SPACE);
  const name = firstName(value);
  if (value instanceof PDFArray && (name === "DeviceRGB" || name === "DeviceGray")) {
    const channels = name === "DeviceRGB" ? RGB : 1;
    return {
      colorSpace: name,
      channels,
      replacementColorSpace: DEVICE_RGB,
      keepsColorModel: channels === RGB,
    };
  }
  if (value instanceof PDFArray && name === "DeviceCMYK") return undefined;
  const model = readImageColourModel(dict);
  if (!model) return undefined;
  switch (model.sourceColorSpace) {
    case "DeviceRGB":
      return {
        colorSpace: "DeviceRGB",
        channels: RGB,
        keepsColorModel: true,
        replacementColorSpace: isIccBased(value) ? value : DEVICE_RGB,
      };
    case "DeviceGray":
      return { colorSpace: "DeviceGray", channels: 1, replacementColorSpace: DEVICE_RGB, keepsColorModel: false };
    case "DeviceCMYK":
      if (isIccBased(value)) return undefined;
      return { colorSpace: "DeviceCMYK", channels: CMYK, replacementColorSpace: DEVICE_RGB, keepsColorModel: false };
    case "Indexed":
      return {
        colorSpace: "Indexed",
        channels: 1,
        replacementColorSpace: DEVICE_RGB,
        keepsColorModel: false,
        paletteBytes: model.paletteBytes,
        paletteChannels: model.paletteChannels,
      };
    case "Separation":
      return {
        colorSpace: "DeviceGray",
        channels: 1,
        replacementColorSpace: DEVICE_RGB,
        keepsColorModel: false,
        separationTintTransform: model.separationTintTransform,
      };
    default:
      return undefined;
  }
}

/** The samples `toRgbBytes` reads. */
export interface RgbSource {
  channels: number;
  colorSpace: OptimizableColorSpace;
  decodedBytes: Uint8Array;
  /** JPEG sources without Separation: their decoded pixels as RGB. */
  precomputedRgbBytes?: Uint8Array;
  paletteBytes?: Uint8Array;
  paletteChannels?: number;
  separationTintTransform?: SeparationTintTransform;
  /** The /Decode array inverts the samples, and the inversion is to be applied here (the replacement has no /Decode). */
  applyInversion: boolean;
}

function inverted(bytes: Uint8Array, invert: boolean): Uint8Array {
  return invert ? invertSampleBytes(bytes) : bytes;
}

/**
 * The image as RGB, three bytes a pixel, first matching rule: a Separation
 * through its tint lookup; a JPEG source's decoded RGB; Indexed through
 * its palette (indexes capped at the last entry); RGB as it is; CMYK
 * converted per pixel; gray repeated into R, G and B. An inversion the
 * /Decode array asks for is applied once, to the samples before any
 * lookup (to the RGB of a JPEG source), when `applyInversion` is set.
 * RGB that needs nothing done is the source's own array, not a copy: the
 * result is only read.
 */
export function toRgbBytes(source: RgbSource): Uint8Array {
  const invert = source.applyInversion;
  if (source.separationTintTransform) {
    return expandSeparationSamples(
      inverted(source.decodedBytes, invert),
      buildSeparationRgbLookup(source.separationTintTransform),
    );
  }
  if (source.precomputedRgbBytes) {
    return inverted(source.precomputedRgbBytes, invert);
  }
  if (source.colorSpace === "Indexed" && source.paletteBytes && source.paletteChannels) {
    return expandIndexedSamples(
      inverted(source.decodedBytes, invert),
      source.paletteBytes,
      source.paletteChannels,
      true,
    );
  }
  if (source.channels === RGB) return inverted(source.decodedBytes, invert);
  if (source.channels === CMYK) return convertCmykToRgbBytes(inverted(source.decodedBytes, invert));
  const gray = inverted(source.decodedBytes, invert);
  const rgb = new Uint8Array(gray.length * RGB);
  for (let pixel = 0; pixel < gray.length; pixel += 1) rgb.fill(gray[pixel], pixel * RGB, pixel * RGB + RGB);
  return rgb;
}
