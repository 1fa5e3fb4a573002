// Quick looks, from what the call has decoded and tokenized already, at
// whether rasterisation or path-motif promotion could change anything. On a
// document of text pages both steps would decode and parse every page
// stream again only to find nothing to do. Each look answers "certainly
// nothing" or "let the step look": a stream the call holds nothing for is
// always left to the step.

import type { DecodedStreamCache } from "../streams/decoded-stream-cache";
import type { ContentStreamTokenStore } from "../syntax/token-store";
import type { PDFDocument } from "../streams/pdf-library";
import { operatorCodeAt } from "../syntax/operators";
import {
  collectPageContentStreamRefs,
  type PageContentStreamTarget,
  resolvePageContentStreamTarget,
} from "./content-stream-refs";
import {
  MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES,
  MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES,
  MIN_PATH_FORM_PROMOTION_OCCURRENCES,
} from "./path-motifs";
import { NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES } from "./raster-run";

// Every shape the motif step collects begins with one of these, and each
// but the last of a stream (a path left open at its end) ends with a fill.
const MOVE_TO = operatorCodeAt("m", 0, 1);
const RECTANGLE = operatorCodeAt("re", 0, 2);
const FILLS: ReadonlySet<number> = new Set(["f", "F", "f*"].map((word) => operatorCodeAt(word, 0, word.length)));

/**
 * True when the target's stream is kept decoded by `decodedStreams` and is
 * shorter than any run rasterisation replaces, so the step would leave it.
 */
export function rasterizationLeavesTarget(
  pdfDoc: PDFDocument,
  target: PageContentStreamTarget,
  decodedStreams: DecodedStreamCache,
): boolean {
  const stream = resolvePageContentStreamTarget(pdfDoc, target);
  const decoded = stream ? decodedStreams.keptBytes(stream) : undefined;
  return decoded !== undefined && decoded.length < NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES;
}

/** At most how many shapes the motif step can find in one stream's tokens. */
function shapeBound(tokens: ContentStreamTokenStore): number {
  let starts = 0;
  let fills = 0;
  for (let index = 0; index < tokens.count; index += 1) {
    const code = tokens.operatorCodeOf(index);
    if (code === MOVE_TO || code === RECTANGLE) starts += 1;
    else if (FILLS.has(code)) fills += 1;
  }
  return Math.min(starts, fills + 1);
}

/**
 * True when no group of shapes can reach what promotion needs, judged from
 * the kept tokens of every page content stream. Shapes do not overlap;
 * each starts with an `m` or `re` and all but a stream's last end with a
 * fill, which bounds the shapes of a stream. The total is below an
 * ordinary group's count, and no stream that could hold two shapes is
 * long enough for two large ones. False when any stream has no kept tokens.
 */
export function motifPromotionFindsNothing(pdfDoc: PDFDocument, decodedStreams: DecodedStreamCache): boolean {
  const largeGroupLength = MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES * MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES;
  let shapes = 0;
  for (const target of collectPageContentStreamRefs(pdfDoc)) {
    const stream = resolvePageContentStreamTarget(pdfDoc, target);
    if (!stream) continue;
    const tokens = decodedStreams.keptTokens(stream);
    if (!tokens) return false;
    const bound = shapeBound(tokens);
    if (bound >= MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES && tokens.sourceLength >= largeGroupLength) return false;
    shapes += bound;
  }
  return shapes < MIN_PATH_FORM_PROMOTION_OCCURRENCES;
}
