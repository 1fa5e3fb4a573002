// The document's own form at export: whether it has XFA, how many widget
// annotations its pages show, the repair of fields that only exist as
// widgets, and the names already taken, so that created fields never
// collide with existing ones.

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
 * The document's form and fields: {form, fields, error}. A document
 * without /AcroForm answers {form: null, fields: []} and is left without
 * one (asking pdf-lib for the form would add an empty one). A form that
 * pdf-lib cannot read answers its error. Uses the form helpers' own
 * inspection when the page publishes it.
 */
export function inspectFormFields(pdfDoc, label, { PDFLib, root = globalThis }) {
  if (typeof root.inspectPdfLibFormFields === "function") return root.inspectPdfLibFormFields(pdfDoc, label);
  const { PDFName, PDFDict } = PDFLib;
  if (!pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict)) return { form: null, fields: [], error: null };
  try {
    const form = pdfDoc.getForm();
    return { form, fields: form.getFields(), error: null };
  } catch (error) {
    return { form: null, fields: [], error };
  }
}

/**
 * Recovers fields that exist only as widget annotations, through the form
 * helpers when the page publishes them; answers {repaired, recoveredFieldCount}.
 */
export function repairFieldsFromWidgets(pdfDoc, label, root = globalThis) {
  if (typeof root.repairPdfLibAcroFormFieldsFromWidgets !== "function")
    return { repaired: false, recoveredFieldCount: 0 };
  return root.repairPdfLibAcroFormFieldsFromWidgets(pdfDoc, label);
}

/**
 * The form preflight: answers {hasXfa, widgetCount, formStructureError}.
 * Widgets without XFA are repaired into fields first; a form that cannot
 * be inspected sets `formStructureError` (field appearances are then not
 * regenerated when saving).
 */
export function preflightForm(pdfDoc, { PDFLib, root = globalThis }) {
  const hasXfa = hasXfaForm(pdfDoc, PDFLib);
  const widgetCount = countWidgetAnnotations(pdfDoc, PDFLib);
  if (!hasXfa && widgetCount > 0) repairFieldsFromWidgets(pdfDoc, REPAIR_LABEL, root);
  const { error } = inspectFormFields(pdfDoc, REPAIR_LABEL, { PDFLib, root });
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
