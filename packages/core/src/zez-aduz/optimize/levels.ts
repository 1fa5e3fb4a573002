// The optimizer's levels, one record each: the Flate level of the streams
// it writes, what it enables (object streams, image recompression, path
// rounding, metadata stripping), the JPEG profile its image recompression
// follows and the rasterisation of giant vector runs. Every lookup of a
// level reads its record here. Imports nothing.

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

const JPEG_PROFILES = Object.freeze({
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

/** How a giant vector run is rasterised at a level: render scale, JPEG qualities tried, fidelity limit. */
export interface RasterLevel {
  scale: number;
  qualities: readonly number[];
  /** Largest mean absolute channel difference against the run's own rendering. */
  fidelityLimit: number;
}

export const HIGH_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF = 3;
export const MAX_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF = 4;

/** Everything one level decides. */
export interface LevelRecord {
  /** The Flate level of every stream the level writes. */
  flateLevel: number;
  /** The saved file packs its objects into object streams. */
  objectStreams: boolean;
  /** Images may be re-encoded as JPEG ("low" is offered as lossless: its images keep every sample as stored). */
  recompressesImages: boolean;
  /** Re-deflated content may round path coordinates. */
  roundsPathPrecision: boolean;
  /** /Metadata of dictionaries other than the catalogue is dropped. */
  stripsMetadata: boolean;
  jpeg: JpegCompressionProfile;
  /** Rasterisation of giant vector runs; null where the level keeps them as drawn. */
  raster: RasterLevel | null;
}

const LEVELS: Readonly<Record<Exclude<OptimizeLevel, "none">, LevelRecord>> = Object.freeze({
  low: Object.freeze({
    flateLevel: 4,
    objectStreams: false,
    recompressesImages: false,
    roundsPathPrecision: false,
    stripsMetadata: false,
    jpeg: JPEG_PROFILES.low,
    raster: null,
  }),
  medium: Object.freeze({
    flateLevel: 6,
    objectStreams: true,
    recompressesImages: true,
    roundsPathPrecision: false,
    stripsMetadata: false,
    jpeg: JPEG_PROFILES.medium,
    raster: null,
  }),
  high: Object.freeze({
    flateLevel: 9,
    objectStreams: true,
    recompressesImages: true,
    roundsPathPrecision: true,
    stripsMetadata: true,
    jpeg: JPEG_PROFILES.high,
    raster: Object.freeze({
      scale: 1.5,
      qualities: Object.freeze([52, 48, 44, 40, 36]),
      fidelityLimit: HIGH_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF,
    }),
  }),
  max: Object.freeze({
    flateLevel: 9,
    objectStreams: true,
    recompressesImages: true,
    roundsPathPrecision: true,
    stripsMetadata: true,
    jpeg: JPEG_PROFILES.max,
    raster: Object.freeze({
      scale: 1,
      qualities: Object.freeze([54, 48, 42, 36, 32]),
      fidelityLimit: MAX_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF,
    }),
  }),
});

/** The record of `level`; null for "none" and any text that is not a level (own keys only, so "constructor" or "__proto__" select nothing). */
export function levelRecord(level: string): LevelRecord | null {
  return Object.hasOwn(LEVELS, level) ? LEVELS[level as keyof typeof LEVELS] : null;
}

/** The level's JPEG profile; null for "none" and any text that is not a level. */
export function getJpegCompressionProfile(level: string): JpegCompressionProfile | null {
  return levelRecord(level)?.jpeg ?? null;
}

/** The Flate level of an optimizer level (4, 6, 9, 9 for low to max); null for "none" or any other text. */
export function getFlateCompressionLevel(level: string): number | null {
  return levelRecord(level)?.flateLevel ?? null;
}

/** True for the levels whose re-deflation may round path coordinates (high and max). */
export function allowsPathPrecisionReduction(level: string): boolean {
  return levelRecord(level)?.roundsPathPrecision ?? false;
}

/** True for medium, high and max: the saved file packs its objects into object streams. */
export function useObjectStreamsForLevel(level: string): boolean {
  return levelRecord(level)?.objectStreams ?? false;
}

/** True for medium, high and max: images may be re-encoded as JPEG; "low" leaves every image as it is. */
export function recompressesImagesForLevel(level: string): boolean {
  return levelRecord(level)?.recompressesImages ?? false;
}

/** True for high and max: /Metadata of dictionaries other than the catalogue is dropped. */
export function stripsMetadataForLevel(level: string): boolean {
  return levelRecord(level)?.stripsMetadata ?? false;
}

/** The rasterisation settings of `level` (high and max); null for any other. */
export function rasterLevel(level: string): RasterLevel | null {
  return levelRecord(level)?.raster ?? null;
}
