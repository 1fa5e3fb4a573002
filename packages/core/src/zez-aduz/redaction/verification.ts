// Proving the removal. Each rewritten page is planned and analysed again as
// at planning time; the saved file is read back with pdf.js, and its
// annotations are checked against the boxes, since pdf.js text items do not
// show annotation appearances.

import { resolveInheritedResources } from "../document/pdf-document";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { PDFArray, PDFDict, PDFName, type PDFDocument } from "../streams/pdf-library";
import { readAnnotationRect, rectsOverlap } from "./annotation-plan";
import { collectTextShowOperations, glyphsMayMeetBoxes, hasGlyphLayout } from "./content-analysis";
import { isGlyphRedacted, type PdfRect, quadBounds, quadIntersectsRects } from "./coverage";
import type { Point, Quad } from "./matrix";
import { buildPageStreamPlans, type PdfPageLike } from "./page-stream-plans";
import type { RedactionPagePlan } from "./support-plan";
import { findTextItemStillUnderBoxes } from "./text-item-plan";
import { toPageTextItem } from "./text-item-quads";

const ANNOTS = PDFName.of("Annots");
// A text item counts as under a box when it lies inside the box widened this much.
const ITEM_MARGIN = 0.501;
const QUOTED_TEXT_LENGTH = 40;

/** The page plan's facts that verification reads. */
export type VerifiedPagePlan = Pick<RedactionPagePlan, "pageNumber" | "targetRects" | "glyphGeometryVerified">;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Plans and analyses the rewritten page again. Answers the failure text,
 * or undefined when nothing that counts as covered remains: no
 * non-whitespace glyph (with complete glyph geometry) and no inline image
 * meeting a box.
 */
export function verifyRewrittenPage(page: PdfPageLike, pagePlan: VerifiedPagePlan): string | undefined {
  let analysis;
  try {
    const { streamPlans } = buildPageStreamPlans(page);
    analysis = collectTextShowOperations(streamPlans, resolveInheritedResources(page.doc, page.node), {
      pdfDoc: page.doc,
    });
  } catch (error) {
    return messageOf(error);
  }
  const rects = pagePlan.targetRects;
  if (pagePlan.glyphGeometryVerified) {
    const gap =
      analysis.glyphGeometryGap ??
      (analysis.showOperations.some((show) => !hasGlyphLayout(show)) ? "unknown layout" : undefined);
    if (gap !== undefined) return `glyph geometry became unavailable after rewriting (${gap}).`;
    for (const show of analysis.showOperations) {
      if (!glyphsMayMeetBoxes(show, rects)) continue;
      const glyph = show.glyphs?.find(
        (candidate) => !candidate.whitespace && candidate.text.trim() !== "" && isGlyphRedacted(candidate.quad, rects),
      );
      if (glyph) {
        return `${Array.from(show.text).slice(0, QUOTED_TEXT_LENGTH).join("")} "${glyph.text}" is still present under a redaction box after rewriting.`;
      }
    }
  }
  if (analysis.inlineImages.some((image) => quadIntersectsRects(image.quad, rects))) {
    return "an inline image is still present under a redaction box after rewriting.";
  }
  return undefined;
}

interface PdfJsTextItem {
  str?: string;
  transform?: number[];
  width?: number;
  height?: number;
}

/** A pdf.js text item's quad in user space: its baseline run and its height along the item's axes. */
export function textItemQuad(item: PdfJsTextItem): Quad | undefined {
  const [a, b, c, d, e, f] = item.transform ?? [];
  const width = item.width ?? 0;
  const height = item.height ?? 0;
  if (![a, b, c, d, e, f, width, height].every((value) => typeof value === "number" && Number.isFinite(value))) {
    return undefined;
  }
  const along = Math.hypot(a, b) || 1;
  const up = Math.hypot(c, d) || 1;
  const run: Point = { x: (a / along) * width, y: (b / along) * width };
  const rise: Point = { x: (c / up) * height, y: (d / up) * height };
  return [
    { x: e, y: f },
    { x: e + run.x, y: f + run.y },
    { x: e + run.x + rise.x, y: f + run.y + rise.y },
    { x: e + rise.x, y: f + rise.y },
  ];
}

function liesWithinWidened(bounds: PdfRect, rect: PdfRect): boolean {
  return (
    bounds.left >= rect.left - ITEM_MARGIN &&
    bounds.right <= rect.right + ITEM_MARGIN &&
    bounds.bottom >= rect.bottom - ITEM_MARGIN &&
    bounds.top <= rect.top + ITEM_MARGIN
  );
}

/**
 * Reads the saved file's text items on every planned page with pdf.js.
 * Answers the failure text for the first item with a non-whitespace
 * character wholly inside a box (widened by 0.501), quoting its first 40
 * characters, or undefined.
 */
export async function verifyRedactedOutputWithPdfJs(
  outputBytes: Uint8Array,
  pagePlans: readonly VerifiedPagePlan[],
  opener: PdfJsDocumentOpener,
): Promise<string | undefined> {
  if (pagePlans.length === 0) return undefined;
  const task = await opener(outputBytes);
  try {
    const document = await task.promise;
    for (const pagePlan of pagePlans) {
      const page = await document.getPage(pagePlan.pageNumber);
      const content = await page.getTextContent();
      page.cleanup();
      const quoted = (text: string) =>
        `Page ${pagePlan.pageNumber}: text "${Array.from(text).slice(0, QUOTED_TEXT_LENGTH).join("")}"` +
        " is still extractable under a redaction box.";
      // Pages redacted by their items are checked character by character, as they were planned.
      const itemLeft = pagePlan.glyphGeometryVerified
        ? undefined
        : findTextItemStillUnderBoxes(
            (content.items as PdfJsTextItem[]).flatMap((item) => toPageTextItem(item) ?? []),
            pagePlan.targetRects,
          );
      if (itemLeft) return quoted(itemLeft.text);
      for (const item of content.items as PdfJsTextItem[]) {
        const text = typeof item.str === "string" ? item.str : "";
        if (text.trim() === "") continue;
        const quad = textItemQuad(item);
        if (!quad) continue;
        const bounds = quadBounds(quad);
        if (pagePlan.targetRects.some((rect) => liesWithinWidened(bounds, rect))) {
          return (
            `Page ${pagePlan.pageNumber}: text "${Array.from(text).slice(0, QUOTED_TEXT_LENGTH).join("")}"` +
            " is still extractable under a redaction box."
          );
        }
      }
    }
    return undefined;
  } finally {
    await task.destroy();
  }
}

/**
 * The failure text for an annotation of a planned page whose /Rect still
 * overlaps a box in the document about to be saved, or undefined.
 */
export function verifyNoAnnotationUnderBoxes(
  pdfDoc: PDFDocument,
  pagePlans: readonly VerifiedPagePlan[],
): string | undefined {
  const pages = pdfDoc.getPages();
  for (const pagePlan of pagePlans) {
    const annots = pages[pagePlan.pageNumber - 1]?.node.lookup(ANNOTS);
    if (!(annots instanceof PDFArray)) continue;
    for (let index = 0; index < annots.size(); index += 1) {
      const annotation = pdfDoc.context.lookup(annots.get(index));
      const rect = annotation instanceof PDFDict ? readAnnotationRect(annotation) : undefined;
      if (rect && pagePlan.targetRects.some((target) => rectsOverlap(rect, target))) {
        return `Page ${pagePlan.pageNumber}: annotation ${index + 1} still overlaps a redaction box.`;
      }
    }
  }
  return undefined;
}
