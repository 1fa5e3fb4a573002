// The appearances of the annotations a redaction removes: a page's own
// XObject resources may list such an appearance (or a form it draws) under
// a name the page's content never draws, which would keep what the
// annotation showed under the box reachable from the redacted page. Those
// names are judged like the replaced ones, so they go unless something
// drawing through the same dictionary still uses them.

import { resolveInheritedResources } from "../document/pdf-document";
import { PDFArray, PDFDict, PDFName, PDFStream, type PDFDocument } from "../streams/pdf-library";
import type { ReplacedName } from "./stream-rewrite";

const ANNOTS = PDFName.of("Annots");
const AP = PDFName.of("AP");
const RESOURCES = PDFName.of("Resources");
const XOBJECT = PDFName.of("XObject");
const APPEARANCE_KEYS = [PDFName.of("N"), PDFName.of("R"), PDFName.of("D")];
// Forms drawn inside an appearance are followed this deep.
const MAX_FORM_DEPTH = 8;

// Adds the form `stream` and the forms its resources list, to a bounded depth.
function addForms(stream: PDFStream, found: Set<PDFStream>, depth: number): void {
  if (found.has(stream) || depth > MAX_FORM_DEPTH) return;
  found.add(stream);
  const resources = stream.dict.lookup(RESOURCES);
  const xObjects = resources instanceof PDFDict ? resources.lookup(XOBJECT) : undefined;
  if (!(xObjects instanceof PDFDict)) return;
  for (const key of xObjects.keys()) {
    const inner = xObjects.lookup(key);
    if (inner instanceof PDFStream) addForms(inner, found, depth + 1);
  }
}

/** Adds the appearance streams of `annotation` (each state's too) and the forms they draw. */
export function addAppearancesOf(annotation: unknown, found: Set<PDFStream>): void {
  if (!(annotation instanceof PDFDict)) return;
  const appearances = annotation.lookup(AP);
  if (!(appearances instanceof PDFDict)) return;
  for (const key of APPEARANCE_KEYS) {
    const entry = appearances.lookup(key);
    if (entry instanceof PDFStream) addForms(entry, found, 0);
    else if (entry instanceof PDFDict) {
      for (const state of entry.keys()) {
        const stream = entry.lookup(state);
        if (stream instanceof PDFStream) addForms(stream, found, 0);
      }
    }
  }
}

/** The appearances of the planned annotations of each page, read before anything is removed. */
export function appearancesOfPlannedAnnotations(
  pdfDoc: PDFDocument,
  pagePlans: ReadonlyArray<{ pageNumber: number; annotationIndexesToRemove: readonly number[] }>,
): Set<PDFStream> {
  const found = new Set<PDFStream>();
  const pages = pdfDoc.getPages();
  for (const { pageNumber, annotationIndexesToRemove } of pagePlans) {
    const annots = pages[pageNumber - 1]?.node.lookup(ANNOTS);
    if (!(annots instanceof PDFArray)) continue;
    for (const index of annotationIndexesToRemove) {
      if (index < annots.size()) addAppearancesOf(pdfDoc.context.lookup(annots.get(index)), found);
    }
  }
  return found;
}

/** The names in the redacted pages' own XObject dictionaries that list one of `appearances`. */
export function pageNamesOfAppearances(
  pdfDoc: PDFDocument,
  pageNumbers: readonly number[],
  appearances: ReadonlySet<PDFStream>,
): ReplacedName[] {
  if (appearances.size === 0) return [];
  const pages = pdfDoc.getPages();
  const names: ReplacedName[] = [];
  for (const pageNumber of pageNumbers) {
    const resources = resolveInheritedResources(pdfDoc, pages[pageNumber - 1].node);
    const xObjectDict = resources?.lookup(XOBJECT);
    if (!(xObjectDict instanceof PDFDict)) continue;
    for (const key of xObjectDict.keys()) {
      const value = xObjectDict.lookup(key);
      if (value instanceof PDFStream && appearances.has(value)) names.push({ xObjectDict, name: key.decodeText() });
    }
  }
  return names;
}
