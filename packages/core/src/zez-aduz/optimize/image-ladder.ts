// The JPEG ladder of one image: the quality offsets and dimension scales a
// level's profile tries, and how one candidate is picked among those built.

import { type CandidateFidelity, memoizedFidelity, pickSmallest, pickSmallestFaithful } from "./image-candidate-pick";
import type { JpegCompressionProfile } from "./levels";

export const HIGH_DCT_IMAGE_MAX_MEAN_ABS_CHANNEL_DIFF = 4;
export const HIGH_DCT_COMPLEX_IMAGE_MAX_MEAN_ABS_CHANNEL_DIFF = 5;
export const HIGH_DCT_LARGE_SOFT_MASK_MAX_MEAN_ABS_CHANNEL_DIFF = 5;
export const MIN_JPEG_QUALITY = 35;
export const MAX_JPEG_QUALITY = 95;
const MIN_DIMENSION_LIMIT = 64;
const MIN_SAVING_BYTES = 4096;
const COMPLEX_SAVING_RATIO = 0.08;
const PLAIN_SAVING_RATIO = 0.12;
const LARGE_SOFT_MASK_PIXELS = 1_500_000;
const LARGE_SOFT_MASK_BYTES = 150_000;
const LARGE_JPEG_BYTES = 150_000;

/** What the ladder reads of an image. */
export interface LadderImage {
  width: number;
  height: number;
  encodedSize: number;
  channels: number;
  isJpegSource: boolean;
  hasSoftMask: boolean;
}

export interface Ladder {
  qualityOffsets: number[];
  dimensionScales: number[];
}

function appendNew(list: number[], ...values: number[]): void {
  for (const value of values) if (!list.includes(value)) list.push(value);
}

function jpegAdditions(image: LadderImage, profile: JpegCompressionProfile, shrinkable: boolean, ladder: Ladder): void {
  const { qualityOffsets: offsets, dimensionScales: scales } = ladder;
  const area = image.width * image.height;
  const size = image.encodedSize;
  const cmyk = image.channels === 4;
  const mask = image.hasSoftMask;
  if (profile.largeAreaThreshold !== null && area >= profile.largeAreaThreshold) {
    appendNew(offsets, ...(profile.largeAreaQualityOffsets ?? []));
    if (shrinkable) appendNew(scales, ...(profile.largeAreaMaxDimensionScales ?? []));
  }
  if (profile.veryLargeAreaThreshold !== null && area >= profile.veryLargeAreaThreshold) {
    appendNew(offsets, ...(profile.veryLargeAreaQualityOffsets ?? []));
    if (shrinkable) appendNew(scales, ...(profile.veryLargeAreaMaxDimensionScales ?? []));
  }
  if (size >= 100_000) appendNew(offsets, -24);
  if (size >= 200_000) {
    appendNew(offsets, -30, -36);
    if (shrinkable && profile.largeAreaThreshold !== null && area < profile.largeAreaThreshold) appendNew(scales, 0.3);
  }
  if (shrinkable && size >= 500_000) {
    appendNew(offsets, -40);
    if (!mask) appendNew(scales, 0.38);
  }
  if (shrinkable && !mask && size >= 200_000) {
    appendNew(offsets, -42);
    appendNew(scales, 0.25);
  }
  if (cmyk) {
    appendNew(offsets, -20);
    if (shrinkable) appendNew(scales, 0.82);
    if (area >= 1_000_000) {
      appendNew(offsets, -26, -32);
      if (shrinkable) appendNew(scales, 0.68, 0.58);
    }
    if (shrinkable && size >= 300_000) {
      appendNew(offsets, -38, -44);
      appendNew(scales, 0.22);
    }
  }
  if (mask) {
    if (area >= 500_000) {
      appendNew(offsets, -30);
      appendNew(scales, 0.4);
    }
    if (area >= 1_000_000) {
      appendNew(offsets, -36);
      appendNew(scales, 0.3);
    }
    if (size >= 150_000) {
      appendNew(offsets, -40);
      appendNew(scales, 0.25);
    }
    if (cmyk && size >= 250_000) {
      appendNew(offsets, -44);
      appendNew(scales, 0.2);
    }
  }
}

function otherAdditions(image: LadderImage, profile: JpegCompressionProfile, ladder: Ladder): void {
  const { qualityOffsets: offsets, dimensionScales: scales } = ladder;
  const area = image.width * image.height;
  if (profile.largeAreaThreshold !== null && area >= profile.largeAreaThreshold) {
    appendNew(offsets, -8, -14);
    appendNew(scales, 0.82, 0.5);
  }
  if (profile.veryLargeAreaThreshold !== null && area >= profile.veryLargeAreaThreshold) {
    appendNew(offsets, -20, -26, -32);
    appendNew(scales, 0.42, 0.32);
  }
  if (image.encodedSize >= 150_000) {
    appendNew(offsets, -18, -24, -30);
    appendNew(scales, 0.4);
  }
}

/** The quality offsets and dimension scales tried for an image, each in first-seen order. */
export function buildJpegLadder(image: LadderImage, profile: JpegCompressionProfile): Ladder {
  const shrinkable = image.isJpegSource && (image.hasSoftMask || profile.allowOpaqueDctDownsample);
  const ladder: Ladder = {
    qualityOffsets: image.isJpegSource ? [...profile.dctQualityOffsets] : [0],
    dimensionScales: shrinkable && profile.maxDimension !== null ? [...profile.dctMaxDimensionScales] : [1],
  };
  if (image.isJpegSource) jpegAdditions(image, profile, shrinkable, ladder);
  else if (profile.maxDimension !== null && (image.hasSoftMask || image.channels === 4))
    otherAdditions(image, profile, ladder);
  return ladder;
}

/** The larger-side limit of a scale: max(64, round(maxDimension x scale)), or null without a maxDimension. */
export function dimensionLimit(profile: JpegCompressionProfile, scale: number): number | null {
  return profile.maxDimension === null ? null : Math.max(MIN_DIMENSION_LIMIT, Math.round(profile.maxDimension * scale));
}

/** Profile quality plus offset, held within 35 to 95. */
export function jpegQuality(profile: JpegCompressionProfile, offset: number): number {
  return Math.min(MAX_JPEG_QUALITY, Math.max(MIN_JPEG_QUALITY, profile.quality + offset));
}

export interface JpegCandidate {
  jpeg: Uint8Array;
  width: number;
  height: number;
  quality: number;
  downsampled: boolean;
}

const largerAreaThenHigherQuality = (left: JpegCandidate, right: JpegCandidate) =>
  right.width * right.height - left.width * left.height || right.quality - left.quality;

/**
 * True when the choice among an image's candidates reads their fidelity
 * (JPEG sources with a soft mask, four channels or 150,000 bytes; other
 * sources with a soft mask or four channels); otherwise it keeps the
 * smallest, the first built among equals.
 */
export function choiceReadsFidelity(image: LadderImage): boolean {
  const complex = image.hasSoftMask || image.channels === 4;
  return image.isJpegSource ? complex || image.encodedSize >= LARGE_JPEG_BYTES : complex;
}

/**
 * The candidate to keep. High-fidelity choice (JPEG sources with a soft
 * mask, four channels or 150,000 bytes; other sources with a soft mask or
 * four channels): among candidates saving max(4096, 8 % or 12 % of the
 * size) those within the fidelity limit (5, else 4), else all savers,
 * else all; the smallest, then lower difference, larger area, higher
 * quality. Otherwise the smallest, the first built among equals.
 * `measure` decodes a candidate to measure it; it is asked once for each
 * candidate the choice depends on (none outside the high-fidelity choice).
 */
export function pickJpegCandidate(
  image: LadderImage,
  candidates: readonly JpegCandidate[],
  measure: CandidateFidelity<JpegCandidate>,
): JpegCandidate | undefined {
  const complex = image.hasSoftMask || image.channels === 4;
  if (!choiceReadsFidelity(image)) {
    return candidates.reduce<JpegCandidate | undefined>(
      (best, candidate) => (!best || candidate.jpeg.length < best.jpeg.length ? candidate : best),
      undefined,
    );
  }
  const minimumSaving = Math.max(
    MIN_SAVING_BYTES,
    Math.round(image.encodedSize * (complex ? COMPLEX_SAVING_RATIO : PLAIN_SAVING_RATIO)),
  );
  const largeSoftMask =
    image.hasSoftMask &&
    image.channels !== 4 &&
    image.width * image.height >= LARGE_SOFT_MASK_PIXELS &&
    image.encodedSize >= LARGE_SOFT_MASK_BYTES;
  const limit = largeSoftMask
    ? HIGH_DCT_LARGE_SOFT_MASK_MAX_MEAN_ABS_CHANNEL_DIFF
    : complex
      ? HIGH_DCT_COMPLEX_IMAGE_MAX_MEAN_ABS_CHANNEL_DIFF
      : HIGH_DCT_IMAGE_MAX_MEAN_ABS_CHANNEL_DIFF;
  const savers = candidates.filter((candidate) => image.encodedSize - candidate.jpeg.length >= minimumSaving);
  const fidelity = memoizedFidelity(measure);
  return (
    pickSmallestFaithful(savers, limit, fidelity, largerAreaThenHigherQuality) ??
    pickSmallest(savers.length > 0 ? savers : candidates, fidelity, largerAreaThenHigherQuality)
  );
}
