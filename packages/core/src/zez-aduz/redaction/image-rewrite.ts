// Writing a blanked image in place of the one drawn under a box: its
// samples with every selected pixel set to the fill value (stencil bits
// set so the cover is painted, soft-mask pixels made opaque), as a new
// 8-bit (or 1-bit) Flate image under a new name that only this drawing
// uses. The old image stays for any other drawing, and to pruning.

import { deflate } from "pako";
import {
  PDFName,
  type PDFContext,
  type PDFDict,
  type PDFDocument,
  type PDFRawStream,
  type PDFRef,
} from "../streams/pdf-library";
import type { ImageRedactionPlan } from "./image-plan";
import { pixelCellMeetsBox } from "./image-plan";
import { decodeImageBytesForRedaction, decodeSoftMaskBytesForRedaction } from "./image-samples";
import type { RedactionStreamPlan } from "./page-stream-plans";
import { type ReplacedName, uniqueKey } from "./stream-rewrite";

// Sampled images gain a few per cent from higher levels, at several times the
// time on a large picture (their longer match searches rarely find more).
const IMAGE_FLATE_LEVEL = 1;
const BITS_PER_BYTE = 8;
const OPAQUE = 255;
const HIGH_BIT = 0x80;

// Entries the new samples replace. /Alternates would keep other versions
// of the unblanked image reachable, and /Metadata (XMP) may describe or
// quote what the image showed.
const IMAGE_EXCLUDED_KEYS: ReadonlySet<string> = new Set([
  "Length",
  "Filter",
  "Decode",
  "DecodeParms",
  "ColorSpace",
  "BitsPerComponent",
  "Width",
  "Height",
  "SMask",
  "Mask",
  "ImageMask",
  "Alternates",
  "Metadata",
]);
const STENCIL_EXCLUDED_KEYS: ReadonlySet<string> = new Set([
  "Length",
  "Filter",
  "DecodeParms",
  "Width",
  "Height",
  "BitsPerComponent",
  "ColorSpace",
  "SMask",
  "Mask",
  "Alternates",
  "Metadata",
]);

/** Calls `visit` once for every pixel a selection of the plan blanks (a pixel under two boxes twice). */
function forEachBlankedPixel(
  plan: ImageRedactionPlan,
  visit: (pixel: number, column: number, row: number) => void,
): void {
  for (const selection of plan.pixelSelections) {
    const { left, top, right, bottom } = selection.pixelRect;
    for (let row = top; row < bottom; row += 1) {
      for (let column = left; column < right; column += 1) {
        if (selection.exact && !pixelCellMeetsBox(plan, column, row, selection.targetRect)) continue;
        visit(row * plan.pixelWidth + column, column, row);
      }
    }
  }
}

/** Sets every selected pixel of `samples` (`channels` bytes a pixel) to the fill value. */
export function blankImagePixels(samples: Uint8Array, plan: ImageRedactionPlan): void {
  forEachBlankedPixel(plan, (pixel) => {
    samples.fill(plan.fillValue, pixel * plan.channels, (pixel + 1) * plan.channels);
  });
}

/** Sets every selected pixel's bit of a stencil mask (rows of ceil(width / 8) bytes, high bit first) to the blank bit. */
export function blankImageMaskPixels(bits: Uint8Array, plan: ImageRedactionPlan): void {
  const rowBytes = Math.ceil(plan.pixelWidth / BITS_PER_BYTE);
  forEachBlankedPixel(plan, (_, column, row) => {
    const at = row * rowBytes + Math.floor(column / BITS_PER_BYTE);
    const mask = HIGH_BIT >> (column % BITS_PER_BYTE);
    if (plan.imageMaskBlankBit === 1) bits[at] |= mask;
    else bits[at] &= ~mask;
  });
}

/** Makes every selected pixel of a soft mask opaque. */
export function blankSoftMaskPixels(mask: Uint8Array, plan: ImageRedactionPlan): void {
  forEachBlankedPixel(plan, (pixel) => {
    mask[pixel] = OPAQUE;
  });
}

function flateStream(
  context: PDFContext,
  samples: Uint8Array,
  oldDict: PDFDict,
  excluded: ReadonlySet<string>,
  entries: Record<string, unknown>,
): PDFRawStream {
  const stream = context.stream(deflate(samples, { level: IMAGE_FLATE_LEVEL }), { Filter: "FlateDecode" });
  for (const [key, value] of oldDict.entries()) {
    if (!excluded.has(key.decodeText())) stream.dict.set(key, value);
  }
  for (const [key, value] of Object.entries(entries)) {
    if (value !== undefined) stream.dict.set(PDFName.of(key), context.obj(value as never));
  }
  return stream;
}

/** The blanked image's stream: the old entries less the encoding, size and mask entries, then 8-bit output samples. */
export function buildRedactedImageStream(
  context: PDFContext,
  plan: ImageRedactionPlan,
  samples: Uint8Array,
  softMaskRef?: PDFRef,
): PDFRawStream {
  return flateStream(context, samples, plan.stream.dict, IMAGE_EXCLUDED_KEYS, {
    Type: "XObject",
    Subtype: "Image",
    Width: plan.pixelWidth,
    Height: plan.pixelHeight,
    BitsPerComponent: 8,
    ColorSpace: plan.outputColorSpace,
    SMask: softMaskRef,
    Mask: plan.maskArray,
  });
}

/** The blanked stencil mask's stream; its /Decode stays, so the blank bit keeps its meaning. */
export function buildRedactedImageMaskStream(
  context: PDFContext,
  plan: ImageRedactionPlan,
  bits: Uint8Array,
): PDFRawStream {
  return flateStream(context, bits, plan.stream.dict, STENCIL_EXCLUDED_KEYS, {
    Type: "XObject",
    Subtype: "Image",
    Width: plan.pixelWidth,
    Height: plan.pixelHeight,
    BitsPerComponent: 1,
    ImageMask: true,
  });
}

/** The blanked soft mask's stream: 8-bit DeviceGray. */
export function buildRedactedSoftMaskStream(
  context: PDFContext,
  plan: ImageRedactionPlan,
  mask: Uint8Array,
): PDFRawStream {
  const oldDict = plan.softMaskStream?.dict ?? plan.stream.dict;
  return flateStream(context, mask, oldDict, IMAGE_EXCLUDED_KEYS, {
    Type: "XObject",
    Subtype: "Image",
    Width: plan.pixelWidth,
    Height: plan.pixelHeight,
    BitsPerComponent: 8,
    ColorSpace: "DeviceGray",
  });
}

/**
 * Decodes, blanks and registers the plan's new image (and soft mask),
 * enters it in the drawing's XObject dictionary under a new name, records
 * the old name as replaced, and plans the Do to name the new image. Fails
 * with the decoder's error; nothing is registered before decoding is done.
 */
export function applyImageRedactionPlan(
  pdfDoc: PDFDocument,
  streamPlans: readonly RedactionStreamPlan[],
  plan: ImageRedactionPlan,
  replacedNames: ReplacedName[],
): void {
  const { context } = pdfDoc;
  const samples = decodeImageBytesForRedaction(plan);
  const softMask = decodeSoftMaskBytesForRedaction(plan);
  let imageStream: PDFRawStream;
  if (plan.imageMask) {
    blankImageMaskPixels(samples, plan);
    imageStream = buildRedactedImageMaskStream(context, plan, samples);
  } else {
    blankImagePixels(samples, plan);
    let softMaskRef: PDFRef | undefined;
    if (softMask) {
      blankSoftMaskPixels(softMask, plan);
      softMaskRef = context.register(buildRedactedSoftMaskStream(context, plan, softMask));
    }
    imageStream = buildRedactedImageStream(context, plan, samples, softMaskRef);
  }
  const ref = context.register(imageStream);
  const name = uniqueKey(plan.xObjectDict, plan.name);
  const newName = PDFName.of(name);
  plan.xObjectDict.set(newName, ref);
  replacedNames.push({ xObjectDict: plan.xObjectDict, name: plan.name, newName: name });
  streamPlans[plan.streamPlanIndex].operationReplacements.set(plan.operationIndex, `${newName.toString()} Do`);
}
