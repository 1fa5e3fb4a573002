// The annotations of a page that a redaction box meets, found while
// planning so that nothing is changed before the whole call is known to
// be supported.

import { PdfEngineError } from "../contracts/engine-error";
import { PDFArray, PDFDict, PDFName, PDFNumber, type PDFDocument } from "../streams/pdf-library";
import type { PdfRect } from "./coverage";

const ANNOTS = PDFName.of("Annots");
const RECT = PDFName.of("Rect");
const RECT_NUMBERS = 4;

/**
 * An annotation's /Rect as a rectangle: two opposite corners in either
 * order (ISO 32000-1 7.9.5), so the smaller and larger of each pair are
 * taken. Undefined without four finite numbers.
 */
export function readAnnotationRect(annotation: PDFDict): PdfRect | undefined {
  const rect = annotation.lookup(RECT);
  if (!(rect instanceof PDFArray) || rect.size() !== RECT_NUMBERS) return undefined;
  const values = rect.asArray().map((_, index) => {
    const value = rect.lookup(index);
    return value instanceof PDFNumber ? value.asNumber() : Number.NaN;
  });
  if (!values.every(Number.isFinite)) return undefined;
  const [x1, y1, x2, y2] = values;
  return { left: Math.min(x1, x2), bottom: Math.min(y1, y2), right: Math.max(x1, x2), top: Math.max(y1, y2) };
}

/** True when the rectangles share an area (touching edges do not count). */
export function rectsOverlap(first: PdfRect, second: PdfRect): boolean {
  return (
    Math.min(first.right, second.right) > Math.max(first.left, second.left) &&
    Math.min(first.top, second.top) > Math.max(first.bottom, second.bottom)
  );
}

/**
 * The indexes into the page's /Annots of every annotation whose /Rect
 * overlaps a target rectangle. Annotations without a readable /Rect are
 * kept. Fails with the sentence that refuses the page when an entry is not
 * a dictionary.
 */
export function findIntersectingAnnotationIndexes(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  targetRects: readonly PdfRect[],
): number[] {
  const annots = pageNode.lookup(ANNOTS);
  if (!(annots instanceof PDFArray)) return [];
  const indexes: number[] = [];
  for (let index = 0; index < annots.size(); index += 1) {
    const annotation = pdfDoc.context.lookup(annots.get(index));
    if (!(annotation instanceof PDFDict)) {
      throw new PdfEngineError(
        `annotation ${index + 1} of the page is not a dictionary, so zez-aduz cannot tell whether a` +
          " redaction box covers it.",
      );
    }
    const rect = readAnnotationRect(annotation);
    if (rect && targetRects.some((target) => rectsOverlap(rect, target))) indexes.push(index);
  }
  return indexes;
}
