// Cutting the last paths to what redaction removed, so pruning drops it:
// the structure tree's object references to removed annotations, and the
// redacted pages' thumbnails and application data (both may still show or
// hold the content under the boxes).

import { PDFArray, PDFDict, PDFName, PDFRef, type PDFDocument, type PDFObject } from "../streams/pdf-library";

const STRUCT_TREE_ROOT = PDFName.of("StructTreeRoot");
const KIDS = PDFName.of("K");
const OBJECT = PDFName.of("Obj");
const PAGE_DROPPED_KEYS = [PDFName.of("Thumb"), PDFName.of("PieceInfo")];
// The structure tree is walked over at most this many nodes.
const MAX_STRUCTURE_NODES = 200_000;

function resolve(pdfDoc: PDFDocument, value: PDFObject | undefined): PDFObject | undefined {
  return value instanceof PDFRef ? pdfDoc.context.lookup(value) : value;
}

function isRemovedObjectReference(pdfDoc: PDFDocument, kid: PDFObject, removed: ReadonlySet<PDFRef>): boolean {
  const dict = resolve(pdfDoc, kid);
  if (!(dict instanceof PDFDict)) return false;
  const target = dict.get(OBJECT);
  return target instanceof PDFRef && removed.has(target);
}

/** Drops from the structure tree every /OBJR kid that points at a removed object. */
function dropStructureReferences(pdfDoc: PDFDocument, removed: ReadonlySet<PDFRef>): void {
  if (removed.size === 0) return;
  const root = pdfDoc.catalog.lookup(STRUCT_TREE_ROOT);
  if (!(root instanceof PDFDict)) return;
  const seen = new Set<PDFObject>();
  const stack: PDFDict[] = [root];
  while (stack.length > 0 && seen.size < MAX_STRUCTURE_NODES) {
    const node = stack.pop() as PDFDict;
    if (seen.has(node)) continue;
    seen.add(node);
    const kids = node.get(KIDS);
    const resolved = resolve(pdfDoc, kids);
    if (resolved instanceof PDFArray) {
      for (let index = resolved.size() - 1; index >= 0; index -= 1) {
        const kid = resolved.get(index);
        if (isRemovedObjectReference(pdfDoc, kid, removed)) resolved.remove(index);
        else {
          const child = resolve(pdfDoc, kid);
          if (child instanceof PDFDict) stack.push(child);
        }
      }
    } else if (kids !== undefined && isRemovedObjectReference(pdfDoc, kids, removed)) {
      node.delete(KIDS);
    } else if (resolved instanceof PDFDict) {
      stack.push(resolved);
    }
  }
}

/** Detaches removed annotations from the structure tree and drops the redacted pages' /Thumb and /PieceInfo. */
export function detachRemovedObjects(pdfDoc: PDFDocument, redactedPageNumbers: readonly number[],
  removedAnnotationRefs: ReadonlySet<PDFRef>): void {
  dropStructureReferences(pdfDoc, removedAnnotationRefs);
  const pages = pdfDoc.getPages();
  for (const pageNumber of redactedPageNumbers) {
    const node = pages[pageNumber - 1]?.node;
    for (const key of PAGE_DROPPED_KEYS) node?.delete(key);
  }
}
