// Rasterisation of one giant vector run: on a page whose content stream is
// mostly one run of drawing between text objects, the run is rendered to a
// JPEG image drawn in its place, while every text object stays as it was.

import { PdfEngineError } from "../contracts/engine-error";
import { parseContentStreamOperationList } from "../operations/operation-list";
import { resolveInheritedResources } from "../document/pdf-document";
import { latin1BytesToString, latin1StringToBytes } from "../syntax/latin1";
import { PDFDict, PDFName, PDFNumber, PDFRawStream, PDFRef, type PDFDocument } from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import {
  pageContentsItems,
  type PageContentStreamTarget,
  replacePageContentStreamTarget,
  resolvePageContentStreamTarget,
} from "./content-stream-refs";
import { type CandidateFidelity, memoizedFidelity, pickSmallest, pickSmallestFaithful } from "./image-candidate-pick";
import { computeMeanAbsChannelDiffAgainstRgbaRender, encodeRgbaAsJpeg } from "./jpeg-codec";
import { buildOptimizedPageContentStream } from "./optimized-content-stream";
import { MAX_RENDER_PIXELS, NO_PAGE_RENDERER_MESSAGE, PageRenderTimeout, type PageRgbaRenderer } from "./page-raster";
import { paintedResourcesForbidRaster } from "./painted-text";
import { buildRenderCopy } from "./raster-render-copy";
import { findRasterizableRun, NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES, renderCopyContent } from "./raster-run";
import { addPageXObject, formatPdfOperandNumber, pickFreeXObjectName } from "./xobject-resources";
import { rasterLevel } from "./levels";

export const NON_TEXT_SEGMENT_RASTERIZATION_MIN_ESTIMATED_SAVINGS = 65_536;
export { HIGH_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF, MAX_RASTER_SEGMENT_MAX_MEAN_ABS_CHANNEL_DIFF } from "./levels";
export const RASTER_IMAGE_NAME_PREFIX = "Im__pdfNextRaster";

const UNCHANGED = Object.freeze({ replaced: false });
const BOX_TOLERANCE = 1e-6;

export interface RasterizeOptions {
  /** The page renderer; pdf.js on an OffscreenCanvas by default. */
  renderPage?: PageRgbaRenderer;
  /** Receives the number (from 1) of each page whose render passed the page time limit. */
  onRenderStopped?: (pageNumber: number) => void;
}

/** The page's single page index, when the target belongs to exactly one page. */
function onlyPageOf(target: PageContentStreamTarget): number | undefined {
  if (target.kind !== "reference") return target.pageIndex;
  return target.pageIndexes.length === 1 ? target.pageIndexes[0] : undefined;
}

/** True when the target is the first content stream its page paints: nothing of the page comes before it. */
function isFirstContentOfPage(pdfDoc: PDFDocument, pageIndex: number, target: PageContentStreamTarget): boolean {
  const { items } = pageContentsItems(pdfDoc, pdfDoc.getPage(pageIndex).node);
  if (items.length === 0) return false;
  if (target.kind === "arraySlot") return target.slot === 0;
  if (target.kind === "direct") return true;
  const first = items[0];
  return (
    first instanceof PDFRef &&
    first.objectNumber === target.ref.objectNumber &&
    first.generationNumber === target.ref.generationNumber
  );
}

const sameBox = (
  left: { x: number; y: number; width: number; height: number },
  right: { x: number; y: number; width: number; height: number },
) =>
  Math.abs(left.x - right.x) < BOX_TOLERANCE &&
  Math.abs(left.y - right.y) < BOX_TOLERANCE &&
  Math.abs(left.width - right.width) < BOX_TOLERANCE &&
  Math.abs(left.height - right.height) < BOX_TOLERANCE;

/**
 * True when the raster, drawn over the media box, lands where the render
 * shows it: crop box equal to the media box, no rotation, unit user space.
 */
function pageGeometryFits(pdfDoc: PDFDocument, pageIndex: number, scale: number): boolean {
  const page = pdfDoc.getPage(pageIndex);
  const media = page.getMediaBox();
  if (!sameBox(media, page.getCropBox()) || page.getRotation().angle % 360 !== 0) return false;
  const userUnit = page.node.lookup(PDFName.of("UserUnit"));
  if (userUnit !== undefined && !(userUnit instanceof PDFNumber && userUnit.asNumber() === 1)) return false;
  return (
    Math.ceil(media.width * scale) * Math.ceil(media.height * scale) <= MAX_RENDER_PIXELS &&
    media.width > 0 &&
    media.height > 0
  );
}

function imageInvocation(name: string, media: { x: number; y: number; width: number; height: number }): string {
  const numbers = [media.width, 0, 0, media.height, media.x, media.y].map(formatPdfOperandNumber).join(" ");
  return `q ${numbers} cm /${name} Do Q`;
}

interface Candidate {
  jpeg: Uint8Array;
  quality: number;
}

const higherQuality = (left: Candidate, right: Candidate) => right.quality - left.quality;

/**
 * The smallest candidate within the fidelity limit, else the smallest
 * (ties: lower difference, then higher quality); candidates are decoded
 * to be measured only as far as the choice needs.
 */
function pickCandidate(
  candidates: Candidate[],
  limit: number,
  measure: CandidateFidelity<Candidate>,
): Candidate | undefined {
  const fidelity = memoizedFidelity(measure);
  return (
    pickSmallestFaithful(candidates, limit, fidelity, higherQuality) ??
    pickSmallest(candidates, fidelity, higherQuality)
  );
}

function registerJpeg(pdfDoc: PDFDocument, jpeg: Uint8Array, width: number, height: number): PDFRef {
  const dict = PDFDict.withContext(pdfDoc.context);
  dict.set(PDFName.of("Type"), PDFName.of("XObject"));
  dict.set(PDFName.of("Subtype"), PDFName.of("Image"));
  dict.set(PDFName.of("Width"), PDFNumber.of(width));
  dict.set(PDFName.of("Height"), PDFNumber.of(height));
  dict.set(PDFName.of("ColorSpace"), PDFName.of("DeviceRGB"));
  dict.set(PDFName.of("BitsPerComponent"), PDFNumber.of(8));
  dict.set(PDFName.of("Filter"), PDFName.of("DCTDecode"));
  return pdfDoc.context.register(PDFRawStream.of(dict, jpeg));
}

/**
 * Replaces the one giant vector run of a page content stream by a JPEG of
 * its rendering, at levels high (rendered at 1.5) and max (at 1). The
 * stream must be plain Flate, decode to 800,000 characters or more, belong
 * to one page and be the first content of it, and show text; the run must
 * qualify (`findRasterizableRun`), paint no text through its forms and
 * patterns, and the page must have its crop box equal to its media box, no
 * /Rotate and no /UserUnit. The new stream must be smaller, and the stream
 * plus the JPEG must save 65,536 bytes. Fails with the page-copy sentence,
 * the renderer's errors, or the decoder's; every other test that fails
 * leaves the target as it was and answers {replaced: false}, as does a
 * render that passes the page time limit (told to `onRenderStopped`).
 */
export async function rasterizeLargeNonTextSegment(
  pdfDoc: PDFDocument,
  target: PageContentStreamTarget,
  level: string,
  options: RasterizeOptions = {},
): Promise<{ replaced: boolean }> {
  const settings = rasterLevel(level);
  const pageIndex = onlyPageOf(target);
  const stream = resolvePageContentStreamTarget(pdfDoc, target);
  if (!settings || pageIndex === undefined || !stream || pdfDoc.context.trailerInfo.Encrypt) return UNCHANGED;
  const filters = extractPdfStreamFilterNames(stream);
  if (filters.length !== 1 || filters[0] !== "FlateDecode") return UNCHANGED;
  const decoded = decodePdfStreamBytes(stream);
  if (decoded.length < NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES) return UNCHANGED;
  if (!isFirstContentOfPage(pdfDoc, pageIndex, target) || !pageGeometryFits(pdfDoc, pageIndex, settings.scale)) {
    return UNCHANGED;
  }
  const list = parseContentStreamOperationList(latin1BytesToString(decoded));
  const run = findRasterizableRun(list);
  if (!run) return UNCHANGED;
  const resources = resolveInheritedResources(pdfDoc, pdfDoc.getPage(pageIndex).node);
  if (paintedResourcesForbidRaster(resources, run.xObjectNames, run.patternNames)) return UNCHANGED;

  const page = pdfDoc.getPage(pageIndex);
  const media = page.getMediaBox();
  const name = pickFreeXObjectName(pdfDoc, [pageIndex], RASTER_IMAGE_NAME_PREFIX);
  const replacement = [imageInvocation(name, media), run.prefix.trim(), run.suffix.trim()].filter(Boolean).join("\n");
  const source = list.source;
  const newText = `${source.slice(0, run.start)}\n${replacement}\n${source.slice(run.end)}`;
  const storedSize = getPdfStreamEncodedBytes(stream).length;
  const optimized = buildOptimizedPageContentStream(
    pdfDoc,
    latin1StringToBytes(newText),
    storedSize,
    level,
    stream.dict,
  );
  if (!optimized) return UNCHANGED;

  const copy = await buildRenderCopy(pdfDoc, pageIndex, renderCopyContent(list, run));
  if (!options.renderPage) throw new PdfEngineError(NO_PAGE_RENDERER_MESSAGE);
  let render;
  try {
    render = await options.renderPage(copy, 1, settings.scale);
  } catch (error) {
    // The page stays as drawn: rasterisation only makes it smaller.
    if (!(error instanceof PageRenderTimeout)) throw error;
    options.onRenderStopped?.(pageIndex + 1);
    return UNCHANGED;
  }
  const newStreamSize = optimized.stream.contents.length;
  const candidates: Candidate[] = [];
  for (const quality of settings.qualities) {
    const jpeg = encodeRgbaAsJpeg(render.rgba, render.width, render.height, quality);
    if (newStreamSize + jpeg.length >= storedSize - NON_TEXT_SEGMENT_RASTERIZATION_MIN_ESTIMATED_SAVINGS) continue;
    candidates.push({ jpeg, quality });
  }
  const pick = pickCandidate(candidates, settings.fidelityLimit, (candidate) =>
    computeMeanAbsChannelDiffAgainstRgbaRender(candidate.jpeg, render),
  );
  if (!pick) return UNCHANGED;
  addPageXObject(pdfDoc, pageIndex, name, registerJpeg(pdfDoc, pick.jpeg, render.width, render.height));
  replacePageContentStreamTarget(pdfDoc, target, optimized.stream);
  return { replaced: true };
}
