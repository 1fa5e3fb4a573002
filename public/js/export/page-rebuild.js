// The rebuild of the document's pages in output order. Every page is taken
// out of the page tree and the kept ones are put back in view order; pages
// inserted in the editor become new empty pages. Pages left out (deleted in
// the editor) must not survive in the file: their form fields are taken out
// of the form and their dictionaries emptied, so the unreachable content can
// be pruned before saving. Links, named destinations and bookmarks that
// lead to a removed page are dropped with it.

import { carryNavigation } from "../document/navigation/carry.js";

const INHERITABLE_KEYS = ["MediaBox", "CropBox", "Rotate", "Resources"];
const DELETED_PAGE_KEEP = ["Type", "MediaBox"];
const DELETED_ANNOT_KEEP = ["Type", "Subtype", "Rect"];

/**
 * Writes onto `page`'s own dictionary every attribute it inherits from the
 * page tree, so that it keeps them under any parent. Direct dictionaries
 * and arrays are copied, so that drawing on one page never changes another.
 */
export function materializeInheritedAttributes(page, PDFLib) {
  const { PDFName, PDFDict, PDFArray } = PDFLib;
  const node = page.node;
  for (const key of INHERITABLE_KEYS) {
    const name = PDFName.of(key);
    if (node.has(name)) continue;
    const inherited = node.getInheritableAttribute(name);
    if (inherited === undefined) continue;
    const copy =
      inherited instanceof PDFDict || inherited instanceof PDFArray ? inherited.clone(node.context) : inherited;
    node.set(name, copy);
  }
}

function annotRefsOf(page, PDFLib) {
  const annots = page.node.lookupMaybe(PDFLib.PDFName.of("Annots"), PDFLib.PDFArray);
  if (!annots) return [];
  return annots.asArray().filter((entry) => entry instanceof PDFLib.PDFRef);
}

function keepOnly(dict, keys, PDFName) {
  const keep = new Set(keys.map((key) => PDFName.of(key)));
  for (const key of dict.keys()) {
    if (!keep.has(key)) dict.delete(key);
  }
}

// Removes from `kids` (a /Fields or /Kids array) every widget in `dropped`
// and every field left without widgets. Answers whether anything is left.
function pruneFieldList(kids, dropped, context, PDFLib) {
  const { PDFName, PDFArray, PDFDict } = PDFLib;
  for (let index = kids.size() - 1; index >= 0; index--) {
    const ref = kids.get(index);
    if (dropped.has(ref)) {
      kids.remove(index);
      continue;
    }
    const field = context.lookupMaybe(ref, PDFDict);
    const grandKids = field?.lookupMaybe(PDFName.of("Kids"), PDFArray);
    if (grandKids && grandKids.size() > 0 && !pruneFieldList(grandKids, dropped, context, PDFLib)) kids.remove(index);
  }
  return kids.size() > 0;
}

function dropFieldsOfDeletedPages(pdfDoc, dropped, PDFLib) {
  const { PDFName, PDFArray, PDFDict } = PDFLib;
  const acroForm = pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  const fields = acroForm?.lookupMaybe(PDFName.of("Fields"), PDFArray);
  if (fields) pruneFieldList(fields, dropped, pdfDoc.context, PDFLib);
}

// Empties the dictionaries of deleted pages and of their annotations that
// no kept page shows. Outlines, destinations or a structure tree may still
// point at them; what they pointed to (contents, resources, appearances)
// becomes unreachable and is pruned at save.
function emptyDeletedPages(pdfDoc, removed, kept, PDFLib) {
  const { PDFName, PDFDict } = PDFLib;
  const keptAnnots = new Set(kept.flatMap((page) => annotRefsOf(page, PDFLib)));
  const dropped = new Set();
  for (const page of removed) {
    for (const ref of annotRefsOf(page, PDFLib)) if (!keptAnnots.has(ref)) dropped.add(ref);
  }
  dropFieldsOfDeletedPages(pdfDoc, dropped, PDFLib);
  for (const ref of dropped) {
    const annot = pdfDoc.context.lookupMaybe(ref, PDFDict);
    if (annot) keepOnly(annot, DELETED_ANNOT_KEEP, PDFName);
  }
  for (const page of removed) keepOnly(page.node, DELETED_PAGE_KEEP, PDFName);
}

/**
 * Rebuilds the pages of `pdfDoc` in `order` (original page numbers, 1-based).
 * A number beyond the loaded page count becomes a new empty page of
 * `blankPageSize(original)` ({width, height} in points). Pages not in the
 * order are removed and emptied. Answers the output pages in order.
 * Throws when a blank page's size is unknown.
 */
export function rebuildPagesInOrder(pdfDoc, order, { blankPageSize, PDFLib }) {
  const loaded = pdfDoc.getPages();
  for (const page of loaded) materializeInheritedAttributes(page, PDFLib);
  const inOrder = new Set(order);
  const kept = order.filter((original) => original <= loaded.length).map((original) => loaded[original - 1]);
  const removed = loaded.filter((_, index) => !inOrder.has(index + 1));

  for (let index = loaded.length - 1; index >= 0; index--) pdfDoc.removePage(index);
  for (const original of order) {
    if (original <= loaded.length) {
      pdfDoc.addPage(loaded[original - 1]);
      continue;
    }
    const size = blankPageSize(original);
    if (!size) throw new Error(`The size of inserted page ${original} is unknown`);
    pdfDoc.addPage([size.width, size.height]);
  }
  carryNavigation(
    pdfDoc,
    [
      {
        doc: pdfDoc,
        sameDocument: true,
        pages: loaded.map((page) => page.ref),
        pageMap: new Map(kept.map((page) => [page.ref, page.ref])),
        outputPages: kept,
      },
    ],
    PDFLib,
  );
  emptyDeletedPages(pdfDoc, removed, kept, PDFLib);
  return pdfDoc.getPages();
}
