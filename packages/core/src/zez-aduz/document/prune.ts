// Dropping indirect objects that nothing references any more.

import {
  PDFArray,
  PDFDict,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFName,
  type PDFObject,
} from "../streams/pdf-library";

/** The trailer entries pruning starts from: /Root, /Info and /Encrypt. */
function reachabilityRoots(pdfDoc: PDFDocument): PDFObject[] {
  const { Root, Info, Encrypt } = pdfDoc.context.trailerInfo;
  return [Root, Info, Encrypt].filter((entry): entry is PDFObject => entry !== undefined);
}

/**
 * The references reachable from the trailer through dictionaries, arrays
 * and stream dictionaries. One iterative walk, each reference once, so deep
 * or cyclic graphs are safe. Names written inside stream contents do not
 * count: content streams reach their resources through page and form
 * dictionaries. `ignoredEntries`, when given, names the keys of a
 * dictionary whose values are not followed.
 */
export function collectReachableRefs(
  pdfDoc: PDFDocument,
  ignoredEntries?: (dict: PDFDict) => ReadonlySet<PDFName> | undefined,
): Set<PDFRef> {
  const reachable = new Set<PDFRef>();
  const stack: PDFObject[] = reachabilityRoots(pdfDoc);
  while (stack.length > 0) {
    const object = stack.pop();
    if (object instanceof PDFRef) {
      if (reachable.has(object)) continue;
      reachable.add(object);
      const target = pdfDoc.context.lookup(object);
      if (target !== undefined) stack.push(target);
    } else if (object instanceof PDFStream) {
      stack.push(object.dict);
    } else if (object instanceof PDFDict) {
      const ignored = ignoredEntries?.(object);
      if (!ignored) for (const value of object.values()) stack.push(value);
      else for (const [key, value] of object.entries()) if (!ignored.has(key)) stack.push(value);
    } else if (object instanceof PDFArray) {
      for (const element of object.asArray()) stack.push(element);
    }
  }
  return reachable;
}

/**
 * Deletes every indirect object that the trailer's /Root, /Info and
 * /Encrypt cannot reach; answers how many were deleted.
 */
export function pruneUnreachablePdfObjects(pdfDoc: PDFDocument): number {
  const reachable = collectReachableRefs(pdfDoc);
  let deleted = 0;
  for (const [ref] of pdfDoc.context.enumerateIndirectObjects()) {
    if (reachable.has(ref)) continue;
    pdfDoc.context.delete(ref);
    deleted += 1;
  }
  return deleted;
}
