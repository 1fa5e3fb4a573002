// Quick looks, from what the call has decoded and tokenized already, at
// whether rasterisation or path-motif promotion could change anything. On a
// document of text pages both steps would decode and parse every page
// stream again only to find nothing to do. Each look answers "certainly
// nothing" or "let the step look": a stream the call holds nothing for is
// always left to the step.

import type { DecodedStreamCache } from "../streams/decoded-stream-cache";
import type { PDFDocument } from "../streams/pdf-library";
import { operatorCodeAt } from "../syntax/operators";
import {
  collectPageContentStreamRefs, type PageContentStreamTarget, resolvePageContentStreamTarget,
} from "./content-stream-refs";
import {
  MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES, MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES,
  MIN_PATH_FORM_PROMOTION_OCCURRENCES,
} from "./path-motifs";
import { NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES } from "./raster-run";

// Every shape the motif step collects begins with one of these.
const MOVE_TO = operatorCodeAt("m", 0, 1);
const RECTANGLE = operatorCodeAt("re", 0, 2);

/**
 * True when the target's stream is kept decoded by `decodedStreams` and is
 * shorter than any run rasterisation replaces, so the step would leave it.
 */
export function rasterizationLeavesTarget(pdfDoc: PDFDocument, target: PageContentStreamTarget,
  decodedStreams: DecodedStreamCache): boolean {
  const stream = resolvePageContentStreamTarget(pdfDoc, target);
  const decoded = stream ? decodedStreams.keptBytes(stream) : undefined;
  return decoded !== undefined && decoded.length < NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES;
}

/**
 * True when no group of shapes can reach what promotion needs, judged from
 * the kept tokens of every page content stream: shapes do not overlap and
 * each starts with an `m` or `re`, so there are at most as many shapes as
 * those operators, fewer than an ordinary group's count; and no stream is
 * long enough to hold two large shapes. False when any stream has no kept
 * tokens.
 */
export function motifPromotionFindsNothing(pdfDoc: PDFDocument, decodedStreams: DecodedStreamCache): boolean {
  const largeGroupLength = MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES * MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES;
  let shapeStarts = 0;
  for (const target of collectPageContentStreamRefs(pdfDoc)) {
    const stream = resolvePageContentStreamTarget(pdfDoc, target);
    if (!stream) continue;
    const tokens = decodedStreams.keptTokens(stream);
    if (!tokens || tokens.sourceLength >= largeGroupLength) return false;
    for (let index = 0; index < tokens.count; index += 1) {
      const code = tokens.operatorCodeOf(index);
      if (code === MOVE_TO || code === RECTANGLE) shapeStarts += 1;
    }
  }
  return shapeStarts < MIN_PATH_FORM_PROMOTION_OCCURRENCES;
}
