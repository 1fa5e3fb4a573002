// The colour model of an image XObject, read from its /ColorSpace: which
// samples it stores and which 8-bit space they come out in once palettes,
// separations and CMYK are expanded. Spaces whose colours cannot be
// reproduced this way (Lab, CalRGB, DeviceN, Pattern, ...) have no info.

import {
  PDFArray,
  PDFDict,
  PDFHexString,
  PDFName,
  PDFNumber,
  PDFStream,
  PDFString,
  type PDFObject,
} from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import type { AlternateDeviceSpace, SeparationTintTransform } from "./colour-conversion";

export type ImageSourceColorSpace = AlternateDeviceSpace | "Indexed" | "Separation";
export type ImageOutputColorSpace = "DeviceGray" | "DeviceRGB";

/** One row of the colour-space table, with the palette or tint transform it needs. */
export interface ImageColorSpaceInfo {
  sourceColorSpace: ImageSourceColorSpace;
  sourceChannels: number;
  outputColorSpace: ImageOutputColorSpace;
  outputChannels: number;
  /** Indexed: exactly (hival + 1) × `paletteChannels` bytes. */
  paletteBytes?: Uint8Array;
  paletteChannels?: number;
  /** Indexed: the palette's own space. */
  paletteBase?: AlternateDeviceSpace;
  separationTintTransform?: SeparationTintTransform;
}

const CHANNELS: Readonly<Record<AlternateDeviceSpace, number>> = { DeviceGray: 1, DeviceRGB: 3, DeviceCMYK: 4 };
const MAX_HIVAL = 255;
// A palette needs at most 256 × 4 bytes; a lookup stream decoding to far
// more is not a palette.
const MAX_LOOKUP_STREAM_BYTES = 64 * 1024;
const SEPARATION_COLORANTS: ReadonlySet<string> = new Set(["Black", "K"]);
const EXPONENTIAL_FUNCTION = 2;

const COLOR_SPACE = PDFName.of("ColorSpace");
const N = PDFName.of("N");
const ALTERNATE = PDFName.of("Alternate");
const FUNCTION_TYPE = PDFName.of("FunctionType");
const C0 = PDFName.of("C0");
const C1 = PDFName.of("C1");

function nameOf(object: PDFObject | undefined): string | undefined {
  return object instanceof PDFName ? object.decodeText() : undefined;
}

function elements(array: PDFArray): (PDFObject | undefined)[] {
  return array.asArray().map((_, index) => array.lookup(index));
}

function numberOf(object: PDFObject | undefined): number | undefined {
  return object instanceof PDFNumber ? object.asNumber() : undefined;
}

function deviceSpace(name: string | undefined): AlternateDeviceSpace | undefined {
  return name === "DeviceGray" || name === "DeviceRGB" || name === "DeviceCMYK" ? name : undefined;
}

/** The device space an ICC profile stream stands for, by /N or /Alternate, testing the spaces in `order`. */
function iccSpace(
  profile: PDFObject | undefined,
  order: readonly AlternateDeviceSpace[],
): AlternateDeviceSpace | undefined {
  if (!(profile instanceof PDFStream)) return undefined;
  const components = numberOf(profile.dict.lookup(N));
  const alternate = nameOf(profile.dict.lookup(ALTERNATE));
  return order.find((space) => components === CHANNELS[space] || alternate === space);
}

const RGB_FIRST: readonly AlternateDeviceSpace[] = ["DeviceRGB", "DeviceGray", "DeviceCMYK"];
const GRAY_FIRST: readonly AlternateDeviceSpace[] = ["DeviceGray", "DeviceRGB", "DeviceCMYK"];

/** A device space by name, or an ICCBased array judged by its profile. */
function baseSpace(
  object: PDFObject | undefined,
  order: readonly AlternateDeviceSpace[],
): AlternateDeviceSpace | undefined {
  const named = deviceSpace(nameOf(object));
  if (named) return named;
  if (!(object instanceof PDFArray) || nameOf(object.lookup(0)) !== "ICCBased") return undefined;
  return iccSpace(object.lookup(1), order);
}

function lookupBytes(lookup: PDFObject | undefined): Uint8Array | undefined {
  if (lookup instanceof PDFString || lookup instanceof PDFHexString) return lookup.asBytes();
  if (lookup instanceof PDFStream) {
    try {
      return decodePdfStreamBytes(lookup, { maxDecodedBytes: MAX_LOOKUP_STREAM_BYTES });
    } catch {
      return undefined;
    }
  }
  return undefined;
}

function indexedInfo(parts: (PDFObject | undefined)[]): ImageColorSpaceInfo | undefined {
  const base = baseSpace(parts[1], GRAY_FIRST);
  const hival = numberOf(parts[2]);
  if (!base || hival === undefined || !Number.isInteger(hival) || hival < 0 || hival > MAX_HIVAL) return undefined;
  const paletteChannels = CHANNELS[base];
  const needed = (hival + 1) * paletteChannels;
  const bytes = lookupBytes(parts[3]);
  if (!bytes || bytes.length < needed) return undefined;
  const outputColorSpace = base === "DeviceGray" ? "DeviceGray" : "DeviceRGB";
  return {
    sourceColorSpace: "Indexed",
    sourceChannels: 1,
    outputColorSpace,
    outputChannels: outputColorSpace === "DeviceGray" ? 1 : 3,
    paletteBytes: bytes.slice(0, needed),
    paletteChannels,
    paletteBase: base,
  };
}

function numberList(object: PDFObject | undefined, fallback: number[]): number[] | undefined {
  if (object === undefined) return fallback;
  if (!(object instanceof PDFArray)) return undefined;
  const values = elements(object).map(numberOf);
  return values.every((value): value is number => value !== undefined && Number.isFinite(value)) ? values : undefined;
}

/** The type 2 tint transform of a Separation over `alternateSpace`, or undefined when it is another kind. */
function tintTransform(
  object: PDFObject | undefined,
  alternateSpace: AlternateDeviceSpace,
): SeparationTintTransform | undefined {
  const dict = object instanceof PDFStream ? object.dict : object instanceof PDFDict ? object : undefined;
  if (!dict || numberOf(dict.lookup(FUNCTION_TYPE)) !== EXPONENTIAL_FUNCTION) return undefined;
  const components = CHANNELS[alternateSpace];
  const c0 = numberList(dict.lookup(C0), new Array(components).fill(0));
  const c1 = numberList(dict.lookup(C1), [1, ...new Array(components - 1).fill(0)]);
  const exponent = dict.has(N) ? numberOf(dict.lookup(N)) : 1;
  if (!c0 || !c1 || c0.length !== components || c1.length !== components) return undefined;
  if (exponent === undefined || !Number.isFinite(exponent)) return undefined;
  return { alternateSpace, c0, c1, exponent };
}

function separationInfo(parts: (PDFObject | undefined)[]): ImageColorSpaceInfo | undefined {
  const colorant = nameOf(parts[1]);
  if (colorant === undefined || !SEPARATION_COLORANTS.has(colorant)) return undefined;
  const alternate = baseSpace(parts[2], GRAY_FIRST);
  const transform = alternate ? tintTransform(parts[3], alternate) : undefined;
  if (!transform) return undefined;
  return {
    sourceColorSpace: "Separation",
    sourceChannels: 1,
    outputColorSpace: "DeviceRGB",
    outputChannels: 3,
    separationTintTransform: transform,
  };
}

function deviceInfo(space: AlternateDeviceSpace): ImageColorSpaceInfo {
  const gray = space === "DeviceGray";
  return {
    sourceColorSpace: space,
    sourceChannels: CHANNELS[space],
    outputColorSpace: gray ? "DeviceGray" : "DeviceRGB",
    outputChannels: gray ? 1 : 3,
  };
}

/**
 * The colour information of an image dictionary's /ColorSpace (direct or
 * through a reference): DeviceRGB, DeviceGray, DeviceCMYK, ICCBased judged
 * by /N or /Alternate (RGB first, then gray, then CMYK), Indexed over one of
 * those with hival 0..255 and a long enough lookup string or stream, and a
 * Black or K Separation with a type 2 tint transform. Undefined otherwise.
 */
export function getImageColorSpaceInfo(dict: PDFDict): ImageColorSpaceInfo | undefined {
  const colorSpace = dict.lookup(COLOR_SPACE);
  const named = deviceSpace(nameOf(colorSpace));
  if (named) return deviceInfo(named);
  if (!(colorSpace instanceof PDFArray) || colorSpace.size() === 0) return undefined;
  const parts = elements(colorSpace);
  switch (nameOf(parts[0])) {
    case "ICCBased": {
      const space = iccSpace(parts[1], RGB_FIRST);
      return space ? deviceInfo(space) : undefined;
    }
    case "Indexed":
      return indexedInfo(parts);
    case "Separation":
      return separationInfo(parts);
    default:
      return undefined;
  }
}

/** The name an unsupported-colour-space sentence shows: the /ColorSpace name, or "unknown". */
export function imageColorSpaceLabel(dict: PDFDict): string {
  return nameOf(dict.lookup(COLOR_SPACE)) ?? "unknown";
}
