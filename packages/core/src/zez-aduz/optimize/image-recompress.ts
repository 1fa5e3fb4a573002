// Recompression of one image XObject to JPEG: the level's ladder of
// qualities and sizes, each candidate checked by decoding it again, the
// pick written under the image's reference when it is smaller.

import { PDFDict, PDFName, PDFNumber, PDFRawStream, type PDFDocument } from "../streams/pdf-library";
import { type RgbSource, toRgbBytes } from "./image-color";
import { computeTargetDimensions, downsampleRgbImage } from "./image-downsample";
import type { OptimizableImage } from "./image-inventory";
import {
  buildJpegLadder,
  choiceReadsFidelity,
  dimensionLimit,
  type JpegCandidate,
  jpegQuality,
  type LadderImage,
  pickJpegCandidate,
} from "./image-ladder";
import type { ImageBufferPool } from "./image-buffer-pool";
import { computeMeanAbsChannelDiffAgainstRgbTarget, encodeRgbAsJpeg } from "./jpeg-codec";
import type { JpegCompressionProfile } from "./levels";
import { decodeSoftMaskForDownsample, type DecodedSoftMask, rewriteSoftMaskForDownsample } from "./soft-mask-resize";

export interface ImageRecompression {
  replaced: boolean;
  downsampled: boolean;
  preservedSoftMask: boolean;
}

const LEFT: ImageRecompression = Object.freeze({ replaced: false, downsampled: false, preservedSoftMask: false });
const REPLACED_KEYS: readonly string[] = [
  "Length",
  "Filter",
  "DecodeParms",
  "Width",
  "Height",
  "BitsPerComponent",
  "ColorSpace",
];
const JPEG_CHAIN = "DCTDecode";

function ladderImage(image: OptimizableImage): LadderImage {
  return {
    width: image.width,
    height: image.height,
    encodedSize: image.encodedSize,
    channels: image.channels,
    isJpegSource: image.sourceFilterChain === JPEG_CHAIN,
    hasSoftMask: image.softMaskStream !== undefined,
  };
}

function rgbSource(image: OptimizableImage): RgbSource {
  return {
    channels: image.channels,
    colorSpace: image.colorSpace,
    decodedBytes: image.decodedBytes,
    precomputedRgbBytes: image.precomputedRgbBytes,
    paletteBytes: image.paletteBytes,
    paletteChannels: image.paletteChannels,
    separationTintTransform: image.separationTintTransform,
    applyInversion: image.invertSamples && !image.keepsDecode && image.decodeApplied !== true,
  };
}

/**
 * The image's RGB at a candidate's size, the last size asked kept for the
 * next ask (in the pool's "resized" buffer when there is one: a new size
 * overwrites the last).
 */
function pixelsAtSize(
  image: OptimizableImage,
  rgb: Uint8Array,
  pool: ImageBufferPool | undefined,
): (width: number, height: number) => Uint8Array {
  let last: { width: number; height: number; pixels: Uint8Array } | undefined;
  return (width, height) => {
    if (width === image.width && height === image.height) return rgb;
    if (last?.width !== width || last.height !== height) {
      const into = pool?.bytes("resized", width * height * 3);
      last = { width, height, pixels: downsampleRgbImage(rgb, image.width, image.height, width, height, into) };
    }
    return last.pixels;
  };
}

/**
 * Candidates as they are encoded: with a pool, each is written into its
 * "encoded" buffer, and copied out when kept. A choice that reads fidelity
 * keeps them all; any other keeps only the smallest so far (the first
 * built among equals), in the pool's "kept" buffer: the one it would pick.
 */
function candidateKeeper(image: OptimizableImage, pool: ImageBufferPool | undefined) {
  const candidates: JpegCandidate[] = [];
  const all = pool === undefined || choiceReadsFidelity(ladderImage(image));
  return {
    allocate: pool?.encoderAllocate,
    keep(candidate: JpegCandidate): void {
      if (pool === undefined) candidates.push(candidate);
      else if (all) candidates.push({ ...candidate, jpeg: candidate.jpeg.slice() });
      else if (candidates.length === 0 || candidate.jpeg.length < candidates[0].jpeg.length) {
        const kept = pool.bytes("kept", candidate.jpeg.length);
        kept.set(candidate.jpeg);
        candidates[0] = { ...candidate, jpeg: kept };
      }
    },
    candidates,
    /** The pick's bytes to store: a copy when they are the pool's. */
    stored: (pick: JpegCandidate) => (all ? pick.jpeg : pick.jpeg.slice()),
  };
}

/**
 * Every candidate of the ladder, each (size, quality) pair encoded once,
 * from the RGB of its size (downsampled once for all its qualities), and
 * handed to `keeper`.
 */
function buildCandidates(
  image: OptimizableImage,
  profile: JpegCompressionProfile,
  pixelsAt: (width: number, height: number) => Uint8Array,
  softMask: DecodedSoftMask | undefined,
  keeper: ReturnType<typeof candidateKeeper>,
): JpegCandidate[] {
  const ladder = buildJpegLadder(ladderImage(image), profile);
  const maskFailed = image.softMaskStream !== undefined && softMask === undefined;
  const tried = new Set<string>();
  for (const scale of ladder.dimensionScales) {
    const target = computeTargetDimensions(image.width, image.height, dimensionLimit(profile, scale));
    if (target.downsampled && maskFailed) continue;
    for (const offset of ladder.qualityOffsets) {
      const quality = jpegQuality(profile, offset);
      const key = `${target.width}x${target.height}@${quality}`;
      if (tried.has(key)) continue;
      tried.add(key);
      const jpeg = encodeRgbAsJpeg(
        pixelsAt(target.width, target.height),
        target.width,
        target.height,
        quality,
        keeper.allocate,
      );
      keeper.keep({ jpeg, width: target.width, height: target.height, quality, downsampled: target.downsampled });
    }
  }
  return keeper.candidates;
}

function replacementDict(pdfDoc: PDFDocument, image: OptimizableImage, pick: JpegCandidate): PDFDict {
  const dict = PDFDict.withContext(pdfDoc.context);
  for (const [key, value] of image.stream.dict.entries()) {
    const name = key.decodeText();
    // The inversion was applied to the pixels unless the colour model stays; then /Decode stays with it.
    if (REPLACED_KEYS.includes(name) || (name === "Decode" && !image.keepsDecode)) continue;
    dict.set(key, value);
  }
  dict.set(PDFName.of("Type"), PDFName.of("XObject"));
  dict.set(PDFName.of("Subtype"), PDFName.of("Image"));
  dict.set(PDFName.of("Width"), PDFNumber.of(pick.width));
  dict.set(PDFName.of("Height"), PDFNumber.of(pick.height));
  dict.set(PDFName.of("ColorSpace"), image.replacementColorSpace);
  dict.set(PDFName.of("BitsPerComponent"), PDFNumber.of(8));
  dict.set(PDFName.of("Filter"), PDFName.of("DCTDecode"));
  return dict;
}

/**
 * Recompresses one image with the level's profile. Images under
 * `minArea` pixels are left. Otherwise every candidate of the ladder is
 * encoded once, and decoded again to measure it when the choice depends on
 * its fidelity (smallest first, until one passes); the pick replaces the
 * stream under the image's reference when strictly smaller than the stored
 * image, a downsampled pick resizing the soft mask first (left unchanged
 * when the mask cannot be resized). The replacement keeps the image's
 * entries but the encoding, size, depth and colour space (and /Decode,
 * whose inversion went into the pixels, unless the colour model stays).
 * With a pool, the resized pixels, the decodes and the encodes work in its
 * buffers.
 */
export function recompressImageStream(
  pdfDoc: PDFDocument,
  image: OptimizableImage,
  profile: JpegCompressionProfile,
  pool?: ImageBufferPool,
): ImageRecompression {
  if (image.width * image.height < profile.minArea) return LEFT;
  const pixelsAt = pixelsAtSize(image, toRgbBytes(rgbSource(image)), pool);
  const softMask = image.softMaskStream ? decodeSoftMaskForDownsample(image.softMaskStream, pool) : undefined;
  const fidelity = (candidate: JpegCandidate) =>
    computeMeanAbsChannelDiffAgainstRgbTarget(
      candidate.jpeg,
      pixelsAt(candidate.width, candidate.height),
      candidate.width,
      candidate.height,
      pool,
    );
  const keeper = candidateKeeper(image, pool);
  const pick = pickJpegCandidate(
    ladderImage(image),
    buildCandidates(image, profile, pixelsAt, softMask, keeper),
    fidelity,
  );
  if (!pick || pick.jpeg.length >= image.encodedSize) return LEFT;
  const dict = replacementDict(pdfDoc, image, pick);
  if (pick.downsampled && image.softMaskRef && image.softMaskStream) {
    if (
      !softMask ||
      !rewriteSoftMaskForDownsample(
        pdfDoc,
        image.softMaskRef,
        image.softMaskStream,
        softMask,
        image.width,
        image.height,
        pick.width,
        pick.height,
      )
    )
      return LEFT;
  }
  pdfDoc.context.assign(image.ref, PDFRawStream.of(dict, keeper.stored(pick)));
  return { replaced: true, downsampled: pick.downsampled, preservedSoftMask: image.softMaskStream !== undefined };
}
