// The document's own form at export: whether it has XFA, how many widget
// annotations its pages show, the repair of fields that only exist as
// widgets, and the names already taken, so that created fields never
// collide with existing ones.

import { inspectPdfLibFormFields } from "./form-access.js";
import { repairPdfLibAcroFormFieldsFromWidgets } from "./form-repair.js";

const WIDGET_SUBTYPE = "Widget";
const REPAIR_LABEL = "generatePDF preflight";

/** True when the catalog's /AcroForm dictionary has an /XFA entry. */
export function hasXfaForm(pdfDoc, PDFLib) {
  const { PDFName, PDFDict } = PDFLib;
  const acroForm = pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  return acroForm?.has(PDFName.of("XFA")) === true;
}

/** The number of /Widget annotations in every page's /Annots array. */
export function countWidgetAnnotations(pdfDoc, PDFLib) {
  const { PDFName, PDFArray, PDFDict } = PDFLib;
  let count = 0;
  for (const page of pdfDoc.getPages()) {
    const annots = page.node.lookupMaybe(PDFName.of("Annots"), PDFArray);
    if (!annots) continue;
    for (let index = 0; index < annots.size(); index++) {
      const annot = annots.lookupMaybe(index, PDFDict);
      if (annot?.lookupMaybe(PDFName.of("Subtype"), PDFName) === PDFName.of(WIDGET_SUBTYPE)) count += 1;
    }
  }
  return count;
}

/**
 * The document's form and fields: {form, fields, error, hasXfa}, through
 * the form inspection (see `inspectPdfLibFormFields`), logged as `label`.
 */
export function inspectFormFields(pdfDoc, label, { PDFLib }) {
  return inspectPdfLibFormFields(pdfDoc, { PDFLib, contextLabel: label });
}

/**
 * Recovers fields that exist only as widget annotations (see
 * `repairPdfLibAcroFormFieldsFromWidgets`), logged as `label`; answers the
 * repair summary {repaired, recoveredFieldCount, …}.
 */
export function repairFieldsFromWidgets(pdfDoc, label, PDFLib) {
  return repairPdfLibAcroFormFieldsFromWidgets(pdfDoc, { PDFLib, contextLabel: label });
}

/**
 * The form preflight: answers {hasXfa, widgetCount, formStructureError}.
 * Widgets without XFA are repaired into fields first; a form that cannot
 * be inspected sets `formStructureError` (field appearances are then not
 * regenerated when saving).
 */
export function preflightForm(pdfDoc, { PDFLib }) {
  const hasXfa = hasXfaForm(pdfDoc, PDFLib);
  const widgetCount = countWidgetAnnotations(pdfDoc, PDFLib);
  if (!hasXfa && widgetCount > 0) repairFieldsFromWidgets(pdfDoc, REPAIR_LABEL, PDFLib);
  const { error } = inspectFormFields(pdfDoc, REPAIR_LABEL, { PDFLib });
  return { hasXfa, widgetCount, formStructureError: Boolean(error) };
}

/**
 * A registry of taken field names. `ensureUniqueFieldName(name)` answers
 * `name` when it is free, else name + "_1", name + "_2", … (the first free
 * one), and marks the answer taken.
 */
export function createFieldNameRegistry(takenNames = []) {
  const taken = new Set(takenNames);
  return function ensureUniqueFieldName(name) {
    let candidate = name;
    for (let suffix = 1; taken.has(candidate); suffix++) candidate = `${name}_${suffix}`;
    taken.add(candidate);
    return candidate;
  };
}
