// The optimizer's levels: what each one enables and the JPEG profile its
// image recompression follows. The Flate level of every stream a level
// writes is kept with the content-stream steps (flate-level).

export { getFlateCompressionLevel } from "./flate-level";

export type OptimizeLevel = "none" | "low" | "medium" | "high" | "max";

/** The JPEG ladder of one level; offsets add to `quality`, scales multiply `maxDimension`. */
export interface JpegCompressionProfile {
  quality: number;
  /** Largest side in pixels; null keeps the image's own size. */
  maxDimension: number | null;
  /** Images with fewer pixels are left alone. */
  minArea: number;
  allowOpaqueDctDownsample: boolean;
  dctQualityOffsets: readonly number[];
  dctMaxDimensionScales: readonly number[];
  largeAreaThreshold: number | null;
  largeAreaQualityOffsets: readonly number[] | null;
  largeAreaMaxDimensionScales: readonly number[] | null;
  veryLargeAreaThreshold: number | null;
  veryLargeAreaQualityOffsets: readonly number[] | null;
  veryLargeAreaMaxDimensionScales: readonly number[] | null;
}

const MIN_IMAGE_AREA = 16384;

const JPEG_PROFILES: Readonly<Record<Exclude<OptimizeLevel, "none">, JpegCompressionProfile>> = Object.freeze({
  low: Object.freeze({
    quality: 92,
    maxDimension: null,
    minArea: MIN_IMAGE_AREA,
    allowOpaqueDctDownsample: false,
    dctQualityOffsets: [0, -4],
    dctMaxDimensionScales: [1],
    largeAreaThreshold: null,
    largeAreaQualityOffsets: null,
    largeAreaMaxDimensionScales: null,
    veryLargeAreaThreshold: null,
    veryLargeAreaQualityOffsets: null,
    veryLargeAreaMaxDimensionScales: null,
  }),
  medium: Object.freeze({
    quality: 86,
    maxDimension: 2200,
    minArea: MIN_IMAGE_AREA,
    allowOpaqueDctDownsample: false,
    dctQualityOffsets: [0, -6, -10],
    dctMaxDimensionScales: [1],
    largeAreaThreshold: 900_000,
    largeAreaQualityOffsets: [-14],
    largeAreaMaxDimensionScales: [0.88],
    veryLargeAreaThreshold: null,
    veryLargeAreaQualityOffsets: null,
    veryLargeAreaMaxDimensionScales: null,
  }),
  high: Object.freeze({
    quality: 78,
    maxDimension: 1800,
    minArea: MIN_IMAGE_AREA,
    allowOpaqueDctDownsample: false,
    dctQualityOffsets: [0, -8, -14],
    dctMaxDimensionScales: [1, 0.9],
    largeAreaThreshold: 500_000,
    largeAreaQualityOffsets: [-18, -24],
    largeAreaMaxDimensionScales: [0.82, 0.5],
    veryLargeAreaThreshold: 1_500_000,
    veryLargeAreaQualityOffsets: [-28, -34],
    veryLargeAreaMaxDimensionScales: [0.72, 0.42],
  }),
  max: Object.freeze({
    quality: 68,
    maxDimension: 1400,
    minArea: MIN_IMAGE_AREA,
    allowOpaqueDctDownsample: true,
    dctQualityOffsets: [0, -10, -16, -22],
    dctMaxDimensionScales: [1, 0.85],
    largeAreaThreshold: 500_000,
    largeAreaQualityOffsets: [-20, -26],
    largeAreaMaxDimensionScales: [0.78, 0.7],
    veryLargeAreaThreshold: 1_500_000,
    veryLargeAreaQualityOffsets: [-30],
    veryLargeAreaMaxDimensionScales: [0.62],
  }),
});

const OBJECT_STREAM_LEVELS: ReadonlySet<string> = new Set(["medium", "high", "max"]);
const METADATA_STRIPPING_LEVELS: ReadonlySet<string> = new Set(["high", "max"]);
// Light is offered as lossless: its images keep every sample as stored.
const IMAGE_RECOMPRESSION_LEVELS: ReadonlySet<string> = new Set(["medium", "high", "max"]);

/** Own keys only, so "constructor" or "__proto__" select nothing. */
function ownEntry<T>(table: Readonly<Record<string, T>>, level: string): T | undefined {
  return Object.hasOwn(table, level) ? table[level] : undefined;
}

/** The level's JPEG profile; null for "none" and any text that is not a level. */
export function getJpegCompressionProfile(level: string): JpegCompressionProfile | null {
  return ownEntry(JPEG_PROFILES, level) ?? null;
}

/** True for medium, high and max: the saved file packs its objects into object streams. */
export function useObjectStreamsForLevel(level: string): boolean {
  return OBJECT_STREAM_LEVELS.has(level);
}

/** True for medium, high and max: images may be re-encoded as JPEG; "low" leaves every image as it is. */
export function recompressesImagesForLevel(level: string): boolean {
  return IMAGE_RECOMPRESSION_LEVELS.has(level);
}

/** True for high and max: /Metadata of dictionaries other than the catalogue is dropped. */
export function stripsMetadataForLevel(level: string): boolean {
  return METADATA_STRIPPING_LEVELS.has(level);
}
