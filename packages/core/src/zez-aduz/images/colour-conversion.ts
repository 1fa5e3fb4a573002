// Image colour conversions shared by image redaction and image
// recompression: the /Decode inversion rule, CMYK to RGB, the lookup table
// of a one-colorant Separation's type 2 tint transform, and palette
// expansion. One definition, so both engines read image colours alike.

import { PdfEngineError } from "../contracts/engine-error";
import { PDFArray, PDFName, PDFNumber, type PDFDict } from "../streams/pdf-library";

/** The device space a Separation's tint transform maps into. */
export type AlternateDeviceSpace = "DeviceGray" | "DeviceRGB" | "DeviceCMYK";

/** A type 2 (exponential) tint transform: component = C0 + t^N × (C1 − C0). */
export interface SeparationTintTransform {
  alternateSpace: AlternateDeviceSpace;
  c0: readonly number[];
  c1: readonly number[];
  exponent: number;
}

/** What an image's /Decode array does to its samples. */
export interface ImageDecodeTransform {
  invertSamples: boolean;
}

const MAX_SAMPLE = 255;
const RGB_CHANNELS = 3;
const CMYK_CHANNELS = 4;
const SEPARATION_TABLE_ENTRIES = 256;
const NORMAL_PAIRS: readonly (readonly [number, number])[] = [
  [0, 1],
  [0, 255],
];
const INVERTED_PAIRS: readonly (readonly [number, number])[] = [
  [1, 0],
  [255, 0],
];

const DECODE = PDFName.of("Decode");

/** The value clamped to 0..1; NaN counts as 0. */
export function clampUnitInterval(value: number): number {
  if (!(value > 0)) return 0;
  return value > 1 ? 1 : value;
}

/** One CMYK colour (components 0..1, clamped) as RGB bytes: each = round(255 × (1 − ink) × (1 − k)). */
export function convertCmykComponentsToRgb(c: number, m: number, y: number, k: number): [number, number, number] {
  const white = 1 - clampUnitInterval(k);
  return [
    Math.round(MAX_SAMPLE * (1 - clampUnitInterval(c)) * white),
    Math.round(MAX_SAMPLE * (1 - clampUnitInterval(m)) * white),
    Math.round(MAX_SAMPLE * (1 - clampUnitInterval(y)) * white),
  ];
}

/**
 * CMYK samples (four bytes a pixel) as RGB samples (three bytes a pixel),
 * written into `into` when given (at least three bytes a pixel). A
 * trailing partial pixel is ignored.
 */
export function convertCmykToRgbBytes(bytes: Uint8Array, into?: Uint8Array): Uint8Array {
  const pixels = Math.floor(bytes.length / CMYK_CHANNELS);
  const rgb = into ?? new Uint8Array(pixels * RGB_CHANNELS);
  for (let pixel = 0; pixel < pixels; pixel += 1) {
    const at = pixel * CMYK_CHANNELS;
    // Byte arithmetic equal to the component formula with byte / 255 inputs.
    const white = MAX_SAMPLE - bytes[at + 3];
    const out = pixel * RGB_CHANNELS;
    rgb[out] = Math.round(((MAX_SAMPLE - bytes[at]) * white) / MAX_SAMPLE);
    rgb[out + 1] = Math.round(((MAX_SAMPLE - bytes[at + 1]) * white) / MAX_SAMPLE);
    rgb[out + 2] = Math.round(((MAX_SAMPLE - bytes[at + 2]) * white) / MAX_SAMPLE);
  }
  return rgb;
}

/**
 * The RGB colour of each tint sample 0..255 of a Separation, 768 bytes:
 * t = s / 255, each alternate component clamp(C0 + t^N × (C1 − C0)); a gray
 * alternate gives round(255 × g) three times, an RGB one round(255 × each),
 * a CMYK one the CMYK conversion.
 */
export function buildSeparationRgbLookup(transform: SeparationTintTransform): Uint8Array {
  const table = new Uint8Array(SEPARATION_TABLE_ENTRIES * RGB_CHANNELS);
  const { c0, c1, exponent, alternateSpace } = transform;
  for (let sample = 0; sample < SEPARATION_TABLE_ENTRIES; sample += 1) {
    const factor = (sample / MAX_SAMPLE) ** exponent;
    const components = c0.map((start, index) => clampUnitInterval(start + factor * (c1[index] - start)));
    let rgb: readonly number[];
    if (alternateSpace === "DeviceCMYK") {
      rgb = convertCmykComponentsToRgb(components[0], components[1], components[2], components[3]);
    } else if (alternateSpace === "DeviceGray") {
      const gray = Math.round(MAX_SAMPLE * components[0]);
      rgb = [gray, gray, gray];
    } else {
      rgb = components.map((component) => Math.round(MAX_SAMPLE * component));
    }
    table.set(rgb, sample * RGB_CHANNELS);
  }
  return table;
}

function pairMatches(pair: readonly [number, number], candidates: readonly (readonly [number, number])[]): boolean {
  return candidates.some(([low, high]) => pair[0] === low && pair[1] === high);
}

/**
 * The inversion an image's /Decode array asks for, for `channels` source
 * channels: none without /Decode; otherwise the array must hold 2 × channels
 * numbers, every pair [0 1] or [0 255] (no inversion) or every pair [1 0]
 * or [255 0] (inversion). Answers undefined for any other array: such an
 * image cannot be reproduced as 8-bit samples without a /Decode.
 */
export function resolveImageDecodeTransform(dict: PDFDict, channels: number): ImageDecodeTransform | undefined {
  const decode = dict.lookup(DECODE);
  if (decode === undefined) return { invertSamples: false };
  if (!(decode instanceof PDFArray) || decode.size() !== channels * 2) return undefined;
  const numbers = decode.asArray().map((_, index) => {
    const value = decode.lookup(index);
    return value instanceof PDFNumber ? value.asNumber() : Number.NaN;
  });
  if (numbers.some(Number.isNaN)) return undefined;
  const pairs = Array.from({ length: channels }, (_, index) => [numbers[index * 2], numbers[index * 2 + 1]] as const);
  if (pairs.every((pair) => pairMatches(pair, NORMAL_PAIRS))) return { invertSamples: false };
  if (pairs.every((pair) => pairMatches(pair, INVERTED_PAIRS))) return { invertSamples: true };
  return undefined;
}

/** A copy of the samples with each byte inverted (255 − v). */
export function invertSampleBytes(samples: Uint8Array): Uint8Array {
  const inverted = new Uint8Array(samples.length);
  for (let index = 0; index < samples.length; index += 1) inverted[index] = MAX_SAMPLE - samples[index];
  return inverted;
}

/**
 * Palette indexes (one byte a pixel) as output samples: each index, clamped
 * to the palette's last entry, selects an entry of `paletteChannels` bytes.
 * A gray palette gives one byte a pixel (three when `rgbOutput`, the value
 * repeated), an RGB palette its three bytes, a CMYK palette its conversion.
 */
export function expandIndexedSamples(
  indexes: Uint8Array,
  palette: Uint8Array,
  paletteChannels: number,
  rgbOutput: boolean,
): Uint8Array {
  const entries = Math.floor(palette.length / paletteChannels);
  if (entries < 1) throw new PdfEngineError("The image palette holds no entry.");
  const colours =
    paletteChannels === CMYK_CHANNELS ? convertCmykToRgbBytes(palette.subarray(0, entries * CMYK_CHANNELS)) : palette;
  const entryBytes = paletteChannels === CMYK_CHANNELS ? RGB_CHANNELS : paletteChannels;
  const outChannels = entryBytes === 1 && !rgbOutput ? 1 : RGB_CHANNELS;
  const output = new Uint8Array(indexes.length * outChannels);
  for (let pixel = 0; pixel < indexes.length; pixel += 1) {
    const entry = Math.min(indexes[pixel], entries - 1) * entryBytes;
    const out = pixel * outChannels;
    if (entryBytes === 1) output.fill(colours[entry], out, out + outChannels);
    else output.set(colours.subarray(entry, entry + RGB_CHANNELS), out);
  }
  return output;
}

/** Tint samples (one byte a pixel) as RGB through a Separation lookup from `buildSeparationRgbLookup`. */
export function expandSeparationSamples(tints: Uint8Array, lookup: Uint8Array): Uint8Array {
  const output = new Uint8Array(tints.length * RGB_CHANNELS);
  for (let pixel = 0; pixel < tints.length; pixel += 1) {
    const entry = tints[pixel] * RGB_CHANNELS;
    output.set(lookup.subarray(entry, entry + RGB_CHANNELS), pixel * RGB_CHANNELS);
  }
  return output;
}
