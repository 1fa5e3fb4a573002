// Merging a page's Contents array into one stream: one object instead of
// several, and one Flate dictionary over the whole page.

import { DecodedStreamCache } from "../streams/decoded-stream-cache";
import { getPdfStreamEncodedBytes } from "../streams/stream-filters";
import { PDFDict, PDFName, PDFRef, PDFStream, type PDFDocument } from "../streams/pdf-library";
import { pageContentsItems } from "./content-stream-refs";
import {
  buildOptimizedPageContentStream,
  mayReducePathPrecision,
  WITHOUT_PATH_ROUNDING,
} from "./optimized-content-stream";
import { pageContextKeepsScale } from "./scale-in-force";

const LINE_FEED = 0x0a;
const MIN_MERGED_ITEMS = 2;
// An item whose dictionary holds anything else is decorated (its own
// metadata, an external file, ...) and keeps its own object.
const PLAIN_STREAM_KEYS: ReadonlySet<string> = new Set(["Length", "Filter", "DecodeParms"]);

export interface ContentsMergeSummary {
  mergedCount: number;
  /** Always 0: a merge never writes the canonical form. */
  canonicalizedCount: number;
}

/** How often each reference occurs as a page's /Contents or as an item of a Contents array. */
function countContentsReferences(pdfDoc: PDFDocument, pageNodes: readonly PDFDict[]): Map<string, number> {
  const counts = new Map<string, number>();
  const count = (ref: PDFRef) => counts.set(ref.toString(), (counts.get(ref.toString()) ?? 0) + 1);
  for (const node of pageNodes) {
    const entry = node.get(PDFName.of("Contents"));
    if (entry instanceof PDFRef) count(entry);
    const { items, array } = pageContentsItems(pdfDoc, node);
    if (array) for (const item of items) if (item instanceof PDFRef) count(item);
  }
  return counts;
}

function isPlainStream(stream: PDFStream): boolean {
  return stream.dict.keys().every((key) => PLAIN_STREAM_KEYS.has(key.decodeText()));
}

/** The item streams of a page that may be merged, or null when the page keeps its array. */
function mergeableItems(pdfDoc: PDFDocument, node: PDFDict, counts: Map<string, number>): PDFStream[] | null {
  const { items, array } = pageContentsItems(pdfDoc, node);
  if (!array || items.length < MIN_MERGED_ITEMS) return null;
  const streams: PDFStream[] = [];
  for (const item of items) {
    if (item instanceof PDFRef && counts.get(item.toString()) !== 1) return null;
    const stream = item instanceof PDFRef ? pdfDoc.context.lookup(item) : item;
    if (!(stream instanceof PDFStream) || !isPlainStream(stream)) return null;
    streams.push(stream);
  }
  return streams;
}

/** The decoded item streams joined by one line feed each, so that no two tokens run together. */
function joinDecoded(streams: readonly PDFStream[], decodedStreams: DecodedStreamCache): Uint8Array {
  const parts = streams.map((stream) => decodedStreams.decode(stream));
  const joined = new Uint8Array(parts.reduce((total, part) => total + part.length, parts.length - 1));
  let offset = 0;
  parts.forEach((part, index) => {
    if (index > 0) joined[offset++] = LINE_FEED;
    joined.set(part, offset);
    offset += part.length;
  });
  return joined;
}

/**
 * Replaces the Contents array of every page holding two or more plain
 * streams (no dictionary entries but Length, Filter and DecodeParms), none
 * shared with another Contents, by one Flate stream of their decoded texts,
 * when that is strictly shorter than the items' stored sizes together. The
 * text is not canonicalised. The merged items that were indirect objects
 * are deleted. Items are decoded through `decodedStreams`; one that fails
 * to decode fails the call.
 */
export function mergePageContentStreamArrays(
  pdfDoc: PDFDocument,
  level: string,
  decodedStreams: DecodedStreamCache = new DecodedStreamCache(),
): ContentsMergeSummary {
  const pageNodes = pdfDoc.getPages().map((page) => page.node);
  const counts = countContentsReferences(pdfDoc, pageNodes);
  let mergedCount = 0;
  pageNodes.forEach((node, pageIndex) => {
    const streams = mergeableItems(pdfDoc, node, counts);
    if (!streams) return;
    const storedSize = streams.reduce((total, stream) => total + getPdfStreamEncodedBytes(stream).length, 0);
    const joined = joinDecoded(streams, decodedStreams);
    // The merged stream is the whole page: only the page's /UserUnit is left to enlarge it.
    const enlarged =
      mayReducePathPrecision(level, joined.length) && !pageContextKeepsScale(pdfDoc, [pageIndex], streams);
    const optimized = buildOptimizedPageContentStream(
      pdfDoc,
      joined,
      storedSize,
      level,
      PDFDict.withContext(pdfDoc.context),
      { allowCanonicalization: false, ...(enlarged ? WITHOUT_PATH_ROUNDING : {}) },
    );
    if (!optimized) return;
    const { items } = pageContentsItems(pdfDoc, node);
    node.set(PDFName.of("Contents"), pdfDoc.context.register(optimized.stream));
    for (const item of items) if (item instanceof PDFRef) pdfDoc.context.delete(item);
    mergedCount += 1;
  });
  return { mergedCount, canonicalizedCount: 0 };
}
