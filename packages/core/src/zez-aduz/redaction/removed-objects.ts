// Cutting the last paths to what redaction removed, so pruning drops it:
// the structure tree's links to removed annotations and replaced streams,
// the redacted pages' thumbnails and application data, and what the new
// XObjects copied from the ones they replace (alternate images and
// application data, which show or hold the content under the boxes).

import { collectReachableRefs } from "../document/prune";
import { PDFDict, PDFName, PDFRef, type PDFDocument, PDFStream } from "../streams/pdf-library";
import type { ReplacedName } from "./stream-rewrite";
import { cutStructureLinksToRemoved, structureLinkEntries } from "./structure-tree";

const PAGE_DROPPED_KEYS = [PDFName.of("Thumb"), PDFName.of("PieceInfo")];
const COPY_DROPPED_KEYS = [PDFName.of("Alternates"), PDFName.of("PieceInfo")];

/** What one call replaced. */
export interface RemovedObjects {
  redactedPageNumbers: readonly number[];
  replacedNames: readonly ReplacedName[];
  /** Objects numbered from this one were made by the call. */
  firstNewObjectNumber: number;
}

// The new XObjects entered beside replaced names: those the call made.
function dropCopiedEntries(pdfDoc: PDFDocument, { replacedNames, firstNewObjectNumber }: RemovedObjects): void {
  const dictionaries = new Set(replacedNames.map((replaced) => replaced.xObjectDict));
  for (const dict of dictionaries) {
    for (const value of dict.values()) {
      if (!(value instanceof PDFRef) || value.objectNumber < firstNewObjectNumber) continue;
      const stream = pdfDoc.context.lookup(value);
      if (stream instanceof PDFStream) for (const key of COPY_DROPPED_KEYS) stream.dict.delete(key);
    }
  }
}

/**
 * Drops the redacted pages' /Thumb and /PieceInfo, and the /Alternates and
 * /PieceInfo of the XObjects the call made. Runs before pruning.
 */
export function detachRemovedObjects(pdfDoc: PDFDocument, removed: RemovedObjects): void {
  const pages = pdfDoc.getPages();
  for (const pageNumber of removed.redactedPageNumbers) {
    const node = pages[pageNumber - 1]?.node;
    for (const key of PAGE_DROPPED_KEYS) node?.delete(key);
  }
  dropCopiedEntries(pdfDoc, removed);
}

/**
 * Cuts the structure tree's links to removed annotations and to what
 * pruning left alive only through such links (replaced streams, forms
 * nothing draws any more). Runs after the replaced names are gone, so that
 * an old form still named in a resource dictionary counts as removed only
 * once nothing draws it. Answers how many links were cut.
 */
export function cutLinksToRemovedObjects(pdfDoc: PDFDocument, removedAnnotationRefs: ReadonlySet<PDFRef>): number {
  return cutStructureLinksToRemoved(pdfDoc, removedAnnotationRefs, () =>
    collectReachableRefs(pdfDoc, (dict: PDFDict) => structureLinkEntries(dict)),
  );
}
