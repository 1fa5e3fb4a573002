// The plan of a whole rectangle-redaction call: for each page with boxes,
// what must go from its content streams, forms and annotations, or the
// reason the page cannot be redacted with certainty. Nothing is changed.

import type { PdfEngineErrorLocation } from "../contracts/engine-error";
import { type LocatedReason, locationOfError } from "../contracts/reasons";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { resolveInheritedResources } from "../document/pdf-document";
import type { PDFDocument } from "../streams/pdf-library";
import { findIntersectingAnnotationIndexes } from "./annotation-plan";
import { collectTextShowOperations, type ContentAnalysis, hasGlyphLayout } from "./content-analysis";
import { type PdfRect, quadBounds, quadIntersectsRects } from "./coverage";
import { planGlyphGeometryRedaction } from "./glyph-plan";
import { type ImageRedactionPlan, resolveImageDrawUse, toImagePixelSelection } from "./image-plan";
import { findUnreadableTextUnderBoxes } from "./text-item-plan";
import { collectPageTextItems, type PageTextItem } from "./text-item-quads";
import { planAlignedTextItemRedaction } from "./text-item-redaction";
import { buildPageStreamPlans, type PdfPageLike, type RedactionStreamPlan } from "./page-stream-plans";

/** One box, lower-left corner and size, in the page's user space (y up), points. */
export interface RedactionBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The boxes of one page entry of a request. */
export interface RectRedaction {
  page: number;
  pageHeight?: number;
  boxes: RedactionBox[];
}

export interface RedactionPagePlan {
  pageNumber: number;
  targetRects: PdfRect[];
  streamPlans: RedactionStreamPlan[];
  annotationIndexesToRemove: number[];
  /** One plan for each image drawing whose pixels a box covers. */
  imageMutationPlans: ImageRedactionPlan[];
  glyphGeometryVerified: boolean;
}

export interface RectRedactionSupportPlan {
  supported: boolean;
  reasons: string[];
  warnings: string[];
  pagePlans: RedactionPagePlan[];
  /** Where each reason comes from, index for index: its page, and the object and offset when known. */
  reasonLocations: PdfEngineErrorLocation[];
}

// An inline image counts as wholly covered inside a box widened this much.
const INLINE_IMAGE_MARGIN = 0.01;

/** The request's entries merged by page (boxes in input order), in ascending page order. */
export function mergeRedactionsByPage(redactions: readonly RectRedaction[]): { page: number; boxes: RedactionBox[] }[] {
  const byPage = new Map<number, RedactionBox[]>();
  for (const redaction of redactions) {
    const boxes = byPage.get(redaction.page) ?? [];
    boxes.push(...redaction.boxes);
    byPage.set(redaction.page, boxes);
  }
  const order = (page: number): number => (Number.isFinite(page) ? page : Number.POSITIVE_INFINITY);
  return [...byPage]
    .map(([page, boxes]) => ({ page, boxes }))
    .sort((first, second) => order(first.page) - order(second.page));
}

function boxIsFinite(box: RedactionBox): boolean {
  return [box.x, box.y, box.width, box.height].every((value) => typeof value === "number" && Number.isFinite(value));
}

function liesWithin(rect: PdfRect, outer: PdfRect, margin: number): boolean {
  return (
    rect.left >= outer.left - margin &&
    rect.right <= outer.right + margin &&
    rect.bottom >= outer.bottom - margin &&
    rect.top <= outer.top + margin
  );
}

/** Records the removal of wholly covered inline images; answers the sentence for one only partly covered. */
function planInlineImages(
  analysis: ContentAnalysis,
  streamPlans: RedactionStreamPlan[],
  targetRects: readonly PdfRect[],
): string | undefined {
  for (const image of analysis.inlineImages) {
    if (!quadIntersectsRects(image.quad, targetRects)) continue;
    const bounds = quadBounds(image.quad);
    if (!targetRects.some((rect) => liesWithin(bounds, rect, INLINE_IMAGE_MARGIN))) {
      return (
        "an inline image is only partly covered by a redaction box; zez-aduz cannot blank part of an inline image" +
        " yet. Cover the whole image or flatten the page first."
      );
    }
    for (const index of image.operationIndexes) streamPlans[image.streamPlanIndex].operationIndexesToRemove.add(index);
  }
  return undefined;
}

/** The plans of the image drawings under the boxes, or the sentence of the first image that cannot be blanked. */
function planImageDraws(
  pdfDoc: PDFDocument,
  analysis: ContentAnalysis,
  targetRects: readonly PdfRect[],
): ImageRedactionPlan[] | string {
  const plans: ImageRedactionPlan[] = [];
  for (const draw of analysis.imageDraws) {
    const use = resolveImageDrawUse(draw, { pdfDoc }, targetRects);
    if (use === undefined) continue;
    if (typeof use === "string") return use;
    use.pixelSelections = targetRects.flatMap((rect) => toImagePixelSelection(use, rect) ?? []);
    if (use.pixelSelections.length > 0) plans.push(use);
  }
  return plans;
}

/** True when every show operation of the page has its glyphs placed and nothing left a gap. */
function takesGlyphPath(analysis: ContentAnalysis): boolean {
  return analysis.glyphGeometryGap === undefined && analysis.showOperations.every(hasGlyphLayout);
}

/**
 * The sentence that refuses a page with boxes, or undefined when its plan
 * is complete. Pages whose glyphs cannot all be placed remove text by the
 * pdf.js items in `textItems`.
 */
function planPageContent(
  analysis: ContentAnalysis,
  streamPlans: RedactionStreamPlan[],
  targetRects: readonly PdfRect[],
  textItems: readonly PageTextItem[] | undefined,
): string | undefined {
  const textFailure =
    textItems === undefined
      ? planGlyphGeometryRedaction(streamPlans, analysis.showOperations, targetRects)
      : (findUnreadableTextUnderBoxes(analysis.showOperations, textItems, targetRects) ??
        planAlignedTextItemRedaction(streamPlans, analysis.showOperations, textItems, targetRects));
  if (textFailure) return textFailure;
  if (analysis.transformGap) return analysis.transformGap;
  return planInlineImages(analysis, streamPlans, targetRects);
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** A sentence that refuses a page (not yet led by "Page N is unsupported: ") with where it comes from. */
interface PageRefusal {
  refusal: string;
  location: PdfEngineErrorLocation;
}

/** A page read and analysed, waiting for its text items when it needs them. */
interface AnalysedPage {
  pageNumber: number;
  targetRects: PdfRect[];
  streamPlans: RedactionStreamPlan[];
  annotationIndexesToRemove: number[];
  analysis: ContentAnalysis;
  glyphPath: boolean;
}

/** One page's streams, annotations and analysis, or the sentence that refuses it. A font codec that cannot be built throws. */
function analysePage(
  pdfDoc: PDFDocument,
  page: PdfPageLike,
  pageNumber: number,
  targetRects: PdfRect[],
  warnings: string[],
): AnalysedPage | PageRefusal {
  let streamPlans: RedactionStreamPlan[];
  let annotationIndexesToRemove: number[];
  try {
    const built = buildPageStreamPlans(page);
    streamPlans = built.streamPlans;
    warnings.push(...built.warnings);
    annotationIndexesToRemove = findIntersectingAnnotationIndexes(pdfDoc, page.node, targetRects);
  } catch (error) {
    return { refusal: messageOf(error), location: locationOfError(error, { pageNumber }) };
  }
  const analysis = collectTextShowOperations(streamPlans, resolveInheritedResources(pdfDoc, page.node), { pdfDoc });
  return {
    pageNumber,
    targetRects,
    streamPlans,
    annotationIndexesToRemove,
    analysis,
    glyphPath: takesGlyphPath(analysis),
  };
}

/** The analysed page's plan, or the sentence that refuses it. */
function planPage(
  pdfDoc: PDFDocument,
  analysed: AnalysedPage,
  textItems: readonly PageTextItem[] | undefined,
): RedactionPagePlan | string {
  const { pageNumber, targetRects, streamPlans, annotationIndexesToRemove, analysis, glyphPath } = analysed;
  const failure = planPageContent(analysis, streamPlans, targetRects, glyphPath ? undefined : (textItems ?? []));
  if (failure !== undefined) return failure;
  const imageMutationPlans = planImageDraws(pdfDoc, analysis, targetRects);
  if (typeof imageMutationPlans === "string") return imageMutationPlans;
  return {
    pageNumber,
    targetRects,
    streamPlans,
    annotationIndexesToRemove,
    imageMutationPlans,
    glyphGeometryVerified: glyphPath,
  };
}

/**
 * Plans every page entry of the request in page order. A page number out
 * of range or a box with a non-finite value is a reason of its own; a page
 * whose content cannot be handled with certainty is a reason "Page N is
 * unsupported: ..."; boxes without area are ignored, and a page with none
 * has no plan. The plan is supported when no reason was recorded. Errors
 * that escape planning (a font whose codec cannot be built, pdf.js failing
 * to read `pdfBytes`) fail the call. Only pages whose glyphs cannot all be
 * placed are read with pdf.js (through `opener`), once, for their items.
 */
export async function buildRectRedactionSupportPlan(
  pdfDoc: PDFDocument,
  pdfBytes: Uint8Array,
  redactions: readonly RectRedaction[],
  opener: PdfJsDocumentOpener,
): Promise<RectRedactionSupportPlan> {
  const plan: RectRedactionSupportPlan = {
    supported: true,
    reasons: [],
    warnings: [],
    pagePlans: [],
    reasonLocations: [],
  };
  const pages = pdfDoc.getPages();
  const outcomes: (AnalysedPage | LocatedReason)[] = [];
  for (const { page: pageNumber, boxes } of mergeRedactionsByPage(redactions)) {
    if (!Number.isInteger(pageNumber) || pageNumber < 1 || pageNumber > pages.length) {
      outcomes.push({ reason: `Page ${pageNumber} is out of bounds for zez-aduz rectangle redaction.`, location: {} });
      continue;
    }
    if (!boxes.every(boxIsFinite)) {
      outcomes.push({
        reason: `Page ${pageNumber} has an invalid redaction box (non-finite coordinates).`,
        location: { pageNumber },
      });
      continue;
    }
    const targetRects = boxes
      .filter((box) => box.width > 0 && box.height > 0)
      .map((box) => ({ left: box.x, bottom: box.y, right: box.x + box.width, top: box.y + box.height }));
    if (targetRects.length === 0) continue;
    const analysed = analysePage(pdfDoc, pages[pageNumber - 1], pageNumber, targetRects, plan.warnings);
    outcomes.push(
      "refusal" in analysed
        ? { reason: `Page ${pageNumber} is unsupported: ${analysed.refusal}`, location: analysed.location }
        : analysed,
    );
  }
  const fallbackPages = outcomes.flatMap((outcome) =>
    !("reason" in outcome) && !outcome.glyphPath ? [outcome.pageNumber] : [],
  );
  const textItems = await collectPageTextItems(pdfBytes, fallbackPages, opener);
  for (const outcome of outcomes) {
    if ("reason" in outcome) {
      plan.reasons.push(outcome.reason);
      plan.reasonLocations.push(outcome.location);
      continue;
    }
    const planned = planPage(pdfDoc, outcome, textItems.get(outcome.pageNumber));
    if (typeof planned === "string") {
      plan.reasons.push(`Page ${outcome.pageNumber} is unsupported: ${planned}`);
      plan.reasonLocations.push({ pageNumber: outcome.pageNumber });
    } else plan.pagePlans.push(planned);
  }
  plan.supported = plan.reasons.length === 0;
  return plan;
}
