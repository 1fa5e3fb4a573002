// Objects no reader can reach: left behind by the producer (an appearance
// replaced, a page removed) or by the steps (streams merged, images
// replaced). A reader only ever follows references from the trailer, so
// such objects are dead weight in the saved file; qpdf drops them too.

import {
  PDFArray,
  PDFDict,
  PDFInvalidObject,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";

/**
 * The references reachable from the trailer's entries (/Root, /Info,
 * /Encrypt), or undefined when a reachable object could not be parsed: the
 * references inside its raw bytes cannot be followed, so nothing may be
 * judged unreachable then.
 */
function reachableReferences(pdfDoc: PDFDocument): Set<string> | undefined {
  const context = pdfDoc.context;
  const reached = new Set<string>();
  const pending: PDFObject[] = [];
  const { Root, Info, Encrypt } = context.trailerInfo;
  for (const entry of [Root, Info, Encrypt]) if (entry) pending.push(entry as PDFObject);
  while (pending.length > 0) {
    const object = pending.pop() as PDFObject;
    if (object instanceof PDFRef) {
      const key = object.toString();
      if (reached.has(key)) continue;
      reached.add(key);
      const target = context.lookup(object);
      if (target !== undefined) pending.push(target);
    } else if (object instanceof PDFInvalidObject) {
      return undefined;
    } else if (object instanceof PDFStream) {
      pending.push(object.dict);
    } else if (object instanceof PDFDict) {
      for (const [, value] of object.entries()) pending.push(value);
    } else if (object instanceof PDFArray) {
      for (const value of object.asArray()) pending.push(value);
    }
  }
  return reached;
}

/**
 * Deletes every indirect object that no chain of references from the
 * trailer reaches, and answers how many were deleted; none when a
 * reachable object is unparsable or the document has no catalogue.
 */
export function removeUnreachableObjects(pdfDoc: PDFDocument): number {
  if (!pdfDoc.context.trailerInfo.Root) return 0;
  const reached = reachableReferences(pdfDoc);
  if (!reached) return 0;
  let removed = 0;
  for (const [ref] of pdfDoc.context.enumerateIndirectObjects()) {
    if (reached.has(ref.toString())) continue;
    pdfDoc.context.delete(ref);
    removed += 1;
  }
  return removed;
}

/**
 * Lowers the context's highest object number to the highest one it still
 * holds. The library writes the trailer's /Size as one more than that
 * number, which deletions (unreachable objects, replaced streams) leave as
 * it was: a /Size past the last object written is a fault readers report.
 */
export function lowerHighestObjectNumber(pdfDoc: PDFDocument): void {
  let highest = 0;
  for (const [ref] of pdfDoc.context.enumerateIndirectObjects()) highest = Math.max(highest, ref.objectNumber);
  pdfDoc.context.largestObjectNumber = highest;
}
