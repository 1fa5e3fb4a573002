// The driver's image step: every eligible image recompressed in inventory
// order, one at a time, with what it changed added to the call's counts.

import { ImageBufferPool } from "./image-buffer-pool";
import { collectOptimizableImageStreams, type ImageInventoryCounts } from "./image-inventory";
import { recompressImageStream } from "./image-recompress";
import type { JpegCompressionProfile } from "./levels";
import type { OptimizeStepCounts } from "./warnings";
import type { PDFDocument } from "../streams/pdf-library";

/**
 * Recompresses the document's eligible images. Each image is resolved,
 * recompressed and let go before the next is decoded, so only one image's
 * samples are held at a time, in buffers the next image reuses (the pool
 * is let go with the call). Fails with the decoder's error for a
 * non-JPEG image whose filters fail on corrupt data.
 */
export function recompressImages(
  pdfDoc: PDFDocument,
  profile: JpegCompressionProfile,
  counts: OptimizeStepCounts,
): void {
  const inventory: ImageInventoryCounts = { skippedMasked: 0, beyondLimits: 0 };
  const pool = new ImageBufferPool();
  for (const image of collectOptimizableImageStreams(pdfDoc, inventory, pool)) {
    const result = recompressImageStream(pdfDoc, image, profile, pool);
    if (result.replaced) counts.imagesReplaced += 1;
    if (result.replaced && result.downsampled) counts.imagesDownsampled += 1;
    if (result.replaced && result.preservedSoftMask) counts.softMasksKept += 1;
  }
  counts.maskedImagesSkipped += inventory.skippedMasked;
  counts.imagesBeyondLimits += inventory.beyondLimits;
}
