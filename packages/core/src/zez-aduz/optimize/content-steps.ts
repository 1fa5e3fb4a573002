// The driver's calls into the content-stream steps: Contents merging,
// rasterisation of one giant vector run, path-motif promotion and the
// re-deflation of Form XObject and page content streams. Each adds what it
// changed to the call's counts.

import { mergePageContentStreamArrays } from "./content-stream-merge";
import { recompressFormXObjectStream, recompressPageContentStream } from "./content-stream-recompress";
import { collectFormXObjectStreamRefs, collectPageContentStreamRefs } from "./content-stream-refs";
import { motifPromotionFindsNothing, rasterizationLeavesTarget } from "./content-prescan";
import type { DecodedStreamCache } from "../streams/decoded-stream-cache";
import type { PDFDocument } from "../streams/pdf-library";
import type { OptimizeStepCounts } from "./warnings";
import type { PageRgbaRenderer } from "./page-raster";
import { promoteRepeatedPathChunksToForms } from "./path-motifs";
import { rasterizeLargeNonTextSegment } from "./rasterize";

/** Joins each page's multi-stream Contents array into one stream where that is smaller. */
export function mergeContentsArrays(
  pdfDoc: PDFDocument,
  level: string,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
): void {
  const merged = mergePageContentStreamArrays(pdfDoc, level, decodedStreams);
  counts.contentsArraysMerged += merged.mergedCount;
  counts.pageStreamsCanonicalized += merged.canonicalizedCount;
}

/** Re-deflates every Form XObject stream in object-number order; a form that fails to decode fails the call. */
export function recompressFormStreams(
  pdfDoc: PDFDocument,
  level: string,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
): void {
  for (const ref of collectFormXObjectStreamRefs(pdfDoc)) {
    const result = recompressFormXObjectStream(pdfDoc, ref, level, decodedStreams);
    if (!result.replaced) continue;
    counts.formStreamsRecompressed += 1;
    if (result.canonicalized) counts.formStreamsCanonicalized += 1;
    if (result.precisionReduced) counts.formStreamsPrecisionReduced += 1;
  }
}

/** Re-deflates every page content stream of a fresh inventory, taken after every other step. */
export function recompressPageStreams(
  pdfDoc: PDFDocument,
  level: string,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
): void {
  for (const target of collectPageContentStreamRefs(pdfDoc)) {
    const result = recompressPageContentStream(pdfDoc, target, level, decodedStreams);
    if (!result.replaced) continue;
    counts.pageStreamsRecompressed += 1;
    if (result.canonicalized) counts.pageStreamsCanonicalized += 1;
    if (result.precisionReduced) counts.pageStreamsPrecisionReduced += 1;
  }
}

/**
 * Rasterises the giant vector run of each page content target taken after
 * merging, one after the other; a target whose kept decoded stream is too
 * short for any run is passed over without decoding it again.
 */
export async function rasterizeGiantVectorRuns(
  pdfDoc: PDFDocument,
  level: string,
  counts: OptimizeStepCounts,
  environment: { renderPage?: PageRgbaRenderer; onRenderStopped?: (pageNumber: number) => void },
  decodedStreams: DecodedStreamCache,
): Promise<void> {
  for (const target of collectPageContentStreamRefs(pdfDoc)) {
    if (rasterizationLeavesTarget(pdfDoc, target, decodedStreams)) continue;
    const result = await rasterizeLargeNonTextSegment(pdfDoc, target, level, environment);
    if (result.replaced) counts.segmentsRasterized += 1;
  }
}

/**
 * Writes repeated filled path shapes once as forms, over the page content
 * targets as they are now; skipped when the kept tokens show too few shapes
 * for any group.
 */
export function promoteRepeatedPathMotifs(
  pdfDoc: PDFDocument,
  level: string,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
): void {
  if (motifPromotionFindsNothing(pdfDoc, decodedStreams)) return;
  const promoted = promoteRepeatedPathChunksToForms(pdfDoc, level);
  counts.motifsPromoted += promoted.promotedFormCount;
  counts.motifOccurrencesReplaced += promoted.promotedOccurrenceCount;
}
