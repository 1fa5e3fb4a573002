// Removing the annotations a redaction box meets: the planned entries of
// /Annots, the popups and replies that hang on them, and the form fields
// whose last widget went.

import { PDFArray, PDFDict, PDFName, PDFRef, type PDFDocument, type PDFObject } from "../streams/pdf-library";

const ANNOTS = PDFName.of("Annots");
const ACRO_FORM = PDFName.of("AcroForm");
const FIELDS = PDFName.of("Fields");
const CALCULATION_ORDER = PDFName.of("CO");
const KIDS = PDFName.of("Kids");
const PARENT = PDFName.of("Parent");
const IN_REPLY_TO = PDFName.of("IRT");
const POPUP = PDFName.of("Popup");
const SUBTYPE = PDFName.of("Subtype");
const WIDGET = PDFName.of("Widget");
// A field tree deeper than this is not followed further up.
const MAX_FIELD_LEVELS = 32;

/** Deletes every entry of `array` that is `ref`. */
function removeReference(array: unknown, ref: PDFRef): void {
  if (!(array instanceof PDFArray)) return;
  for (let index = array.size() - 1; index >= 0; index -= 1) {
    if (array.get(index) === ref) array.remove(index);
  }
}

/**
 * Takes a removed widget out of the interactive form: out of /CO, and out
 * of its parent's /Kids or the form's /Fields; a parent field left without
 * kids is removed the same way, at most 32 levels up.
 */
export function detachWidgetFromAcroForm(pdfDoc: PDFDocument, widgetRef: PDFRef, widget: PDFDict): void {
  const acroForm = pdfDoc.catalog.lookup(ACRO_FORM);
  if (!(acroForm instanceof PDFDict)) return;
  let currentRef = widgetRef;
  let current = widget;
  for (let level = 0; level < MAX_FIELD_LEVELS; level += 1) {
    removeReference(acroForm.lookup(CALCULATION_ORDER), currentRef);
    const parentRef = current.get(PARENT);
    const parent = parentRef instanceof PDFRef ? pdfDoc.context.lookup(parentRef) : undefined;
    if (!(parentRef instanceof PDFRef) || !(parent instanceof PDFDict)) {
      removeReference(acroForm.lookup(FIELDS), currentRef);
      return;
    }
    const kids = parent.lookup(KIDS);
    removeReference(kids, currentRef);
    if (kids instanceof PDFArray && kids.size() > 0) return;
    currentRef = parentRef;
    current = parent;
  }
}

function annotationAt(pdfDoc: PDFDocument, element: PDFObject): PDFDict | undefined {
  const value = element instanceof PDFRef ? pdfDoc.context.lookup(element) : element;
  return value instanceof PDFDict ? value : undefined;
}

function hangsOnRemoved(annotation: PDFDict, removed: ReadonlySet<PDFRef>): boolean {
  const parent = annotation.get(PARENT);
  const replyTo = annotation.get(IN_REPLY_TO);
  const isPopup = annotation.get(SUBTYPE) === POPUP;
  return (
    (isPopup && parent instanceof PDFRef && removed.has(parent)) || (replyTo instanceof PDFRef && removed.has(replyTo))
  );
}

/**
 * Removes the annotations at `annotationIndexes` of the page's /Annots,
 * then, until nothing more goes, every popup whose /Parent and every reply
 * whose /IRT is a removed annotation. Removed widgets leave the form; an
 * emptied /Annots is deleted. Answers the references of every removed
 * annotation (direct entries have none) and how many entries went.
 */
export function removeIntersectingAnnotations(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  annotationIndexes: readonly number[],
): { removedRefs: Set<PDFRef>; removedCount: number } {
  const removedRefs = new Set<PDFRef>();
  const annots = pageNode.lookup(ANNOTS);
  if (!(annots instanceof PDFArray) || annotationIndexes.length === 0) return { removedRefs, removedCount: 0 };
  const widgets: [PDFRef, PDFDict][] = [];
  let removedCount = 0;
  const removeAt = (index: number): void => {
    const element = annots.get(index);
    const annotation = annotationAt(pdfDoc, element);
    annots.remove(index);
    removedCount += 1;
    if (!(element instanceof PDFRef)) return;
    removedRefs.add(element);
    if (annotation?.get(SUBTYPE) === WIDGET) widgets.push([element, annotation]);
  };
  for (const index of [...new Set(annotationIndexes)].sort((left, right) => right - left)) {
    if (index >= 0 && index < annots.size()) removeAt(index);
  }
  let removedInPass = true;
  while (removedInPass) {
    removedInPass = false;
    for (let index = annots.size() - 1; index >= 0; index -= 1) {
      const annotation = annotationAt(pdfDoc, annots.get(index));
      if (annotation && hangsOnRemoved(annotation, removedRefs)) {
        removeAt(index);
        removedInPass = true;
      }
    }
  }
  for (const [ref, widget] of widgets) detachWidgetFromAcroForm(pdfDoc, ref, widget);
  if (annots.size() === 0) pageNode.delete(ANNOTS);
  return { removedRefs, removedCount };
}
