// Where a document keeps its page content streams and its Form XObject
// streams, so that each can be rewritten in its own place.

import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";

const CONTENTS = PDFName.of("Contents");

/**
 * One place holding a page content stream. A reference target is rewritten
 * under its own object number and lists every page (0-based) that uses it;
 * an array-slot target is a direct stream at `slot` of a Contents array; a
 * direct target is a page whose /Contents is a direct stream.
 */
export type PageContentStreamTarget =
  | { kind: "reference"; ref: PDFRef; pageIndexes: number[] }
  | { kind: "arraySlot"; pageIndex: number; contents: PDFArray; slot: number }
  | { kind: "direct"; pageIndex: number; pageNode: PDFDict };

/** The items of a page's /Contents as stored: the entry itself, or the elements of its array (direct or by reference). */
export function pageContentsItems(pdfDoc: PDFDocument, pageNode: PDFDict): { items: PDFObject[]; array?: PDFArray } {
  const entry = pageNode.get(CONTENTS);
  if (entry === undefined) return { items: [] };
  const resolved = entry instanceof PDFRef ? pdfDoc.context.lookup(entry) : entry;
  if (resolved instanceof PDFArray) return { items: resolved.asArray(), array: resolved };
  return { items: [entry] };
}

/**
 * The page content streams of the document: every reference that resolves
 * to a stream, in order of first use, then the direct streams (array slots
 * and direct /Contents) in page order. A /Contents that is neither a stream
 * nor an array (by reference or direct) contributes nothing.
 */
export function collectPageContentStreamRefs(pdfDoc: PDFDocument): PageContentStreamTarget[] {
  const byReference = new Map<string, { kind: "reference"; ref: PDFRef; pageIndexes: number[] }>();
  const others: PageContentStreamTarget[] = [];
  pdfDoc.getPages().forEach((page, pageIndex) => {
    const { items, array } = pageContentsItems(pdfDoc, page.node);
    items.forEach((item, slot) => {
      if (item instanceof PDFRef) {
        if (!(pdfDoc.context.lookup(item) instanceof PDFStream)) return;
        const key = item.toString();
        const target = byReference.get(key) ?? { kind: "reference", ref: item, pageIndexes: [] };
        byReference.set(key, target);
        if (!target.pageIndexes.includes(pageIndex)) target.pageIndexes.push(pageIndex);
      } else if (item instanceof PDFStream) {
        others.push(
          array
            ? { kind: "arraySlot", pageIndex, contents: array, slot }
            : { kind: "direct", pageIndex, pageNode: page.node },
        );
      }
    });
  });
  return [...byReference.values(), ...others];
}

/** The stream a target holds now; undefined when the place no longer holds a stream. */
export function resolvePageContentStreamTarget(
  pdfDoc: PDFDocument,
  target: PageContentStreamTarget,
): PDFStream | undefined {
  let value: PDFObject | undefined;
  if (target.kind === "reference") value = pdfDoc.context.lookup(target.ref);
  else if (target.kind === "arraySlot") value = target.contents.get(target.slot);
  else value = target.pageNode.get(CONTENTS);
  if (value instanceof PDFRef) value = pdfDoc.context.lookup(value);
  return value instanceof PDFStream ? value : undefined;
}

/**
 * Puts a new stream in a target's place: under the same reference, or
 * registered as a new object whose reference fills the array slot or the
 * page's /Contents.
 */
export function replacePageContentStreamTarget(
  pdfDoc: PDFDocument,
  target: PageContentStreamTarget,
  stream: PDFStream,
): void {
  if (target.kind === "reference") pdfDoc.context.assign(target.ref, stream);
  else if (target.kind === "arraySlot") target.contents.set(target.slot, pdfDoc.context.register(stream));
  else target.pageNode.set(CONTENTS, pdfDoc.context.register(stream));
}

/**
 * References of every indirect stream whose /Type is /XObject and /Subtype
 * /Form, in object-number order. A form without /Type is not included.
 */
export function collectFormXObjectStreamRefs(pdfDoc: PDFDocument): PDFRef[] {
  const type = PDFName.of("Type");
  const subtype = PDFName.of("Subtype");
  return pdfDoc.context
    .enumerateIndirectObjects()
    .filter(
      ([, object]) =>
        object instanceof PDFStream &&
        object.dict.lookup(type) === PDFName.of("XObject") &&
        object.dict.lookup(subtype) === PDFName.of("Form"),
    )
    .map(([ref]) => ref)
    .sort((left, right) => left.objectNumber - right.objectNumber || left.generationNumber - right.generationNumber);
}
