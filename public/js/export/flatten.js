// Flattening at export: form fields baked into the page content. AcroForm
// fields are flattened by pdf-lib before the save; an XFA form is
// rasterised after the save by the form helpers' XFA path.

import { drawFieldAppearancesInTheirFaces } from "./compose/field-fonts.js";
import { inspectFormFields, repairFieldsFromWidgets } from "./form-preflight.js";
import { hooks } from "../wiring/hooks.js";
import { objectRefLookup } from "./object-refs.js";

const FLATTEN_REPAIR_LABEL = "flatten preflight";
export const PDF_LIB_FLATTEN = "editor-pdf-lib-flatten";
export const XFA_RASTER_FLATTEN = "editor-xfa-raster-flatten";
const NO_FIELDS_AFTER_REPAIR = "Flatten requested but no usable AcroForm fields were available after widget repair.";
const NOTHING_TO_FLATTEN = "Flatten requested but no AcroForm fields or widget annotations were present.";
const XFA_RASTER_WARNING = "XFA/hybrid flatten rasterized rendered pages into a static PDF in the editor.";

function widgetRefsOf(pdfDoc, fields) {
  const refOf = objectRefLookup(pdfDoc.context);
  const refs = fields.flatMap((field) => field.acroField.getWidgets().map((widget) => refOf(widget.dict)));
  return new Set(refs.filter(Boolean));
}

// pdf-lib's flatten draws each widget into its page and drops the field, but
// looks for the widget in the page's /Annots under its appearance's
// reference, so the widget itself would stay on the page, still drawn and
// clickable over the baked copy. It is removed here.
function removeAnnotations(pdfDoc, refs, PDFLib) {
  for (const page of pdfDoc.getPages()) {
    const annots = page.node.lookupMaybe(PDFLib.PDFName.of("Annots"), PDFLib.PDFArray);
    if (!annots) continue;
    for (let index = annots.size() - 1; index >= 0; index--) {
      if (refs.has(annots.get(index))) annots.remove(index);
    }
  }
}

/**
 * Flattens the AcroForm fields of `pdfDoc` (nothing for an XFA document,
 * which is rasterised after the save). Answers the flatten report
 * {engineUsed, flattenedFieldCount, widgetCount, warnings}, or null for XFA.
 * Throws when widgets exist but no field can be recovered from them.
 */
export async function flattenAcroForm(pdfDoc, { hasXfa, widgetCount, PDFLib }) {
  if (hasXfa) return null;
  const warnings = [];
  let { form, fields } = inspectFormFields(pdfDoc, FLATTEN_REPAIR_LABEL, { PDFLib });
  if (fields.length === 0 && widgetCount > 0) {
    const repair = repairFieldsFromWidgets(pdfDoc, FLATTEN_REPAIR_LABEL, PDFLib);
    if (repair.repaired) {
      warnings.push(
        `Recovered ${repair.recoveredFieldCount} top-level AcroForm field entries from widget annotations before flattening.`,
      );
      ({ form, fields } = inspectFormFields(pdfDoc, FLATTEN_REPAIR_LABEL, { PDFLib }));
    }
  }
  if (fields.length === 0 && widgetCount > 0) throw new Error(NO_FIELDS_AFTER_REPAIR);
  if (fields.length === 0) {
    return { engineUsed: PDF_LIB_FLATTEN, flattenedFieldCount: 0, widgetCount: 0, warnings: [NOTHING_TO_FLATTEN] };
  }
  const helvetica = await pdfDoc.embedFont(PDFLib.StandardFonts.Helvetica);
  // Every field is drawn anew, not only those pdf-lib finds stale: in
  // Helvetica, or in a face that has the field's text where Helvetica has not.
  for (const field of fields) form.markFieldAsDirty(field.ref);
  await drawFieldAppearancesInTheirFaces(pdfDoc, { PDFLib, everyField: true });
  form.updateFieldAppearances(helvetica);
  const widgets = widgetRefsOf(pdfDoc, fields);
  form.flatten({ updateFieldAppearances: false });
  removeAnnotations(pdfDoc, widgets, PDFLib);
  return { engineUsed: PDF_LIB_FLATTEN, flattenedFieldCount: fields.length, widgetCount, warnings };
}

/**
 * Replaces the saved bytes of an XFA document by raster pages, through the
 * form helpers' XFA path (a hook: the form helpers rank above the export).
 * Answers {bytes, report}; throws when the path fails.
 * @param {import("pdf-lib-plus-encrypt").PDFDocument} pdfDoc
 * @param {Uint8Array} bytes
 * @param {{ widgetCount?: number, root?: unknown }} options
 */
export async function flattenXfaAfterSave(pdfDoc, bytes, { widgetCount }) {
  const flattened = await hooks.flattenXfaPdfInBrowser(pdfDoc, bytes);
  return {
    bytes: flattened,
    report: { engineUsed: XFA_RASTER_FLATTEN, flattenedFieldCount: 0, widgetCount, warnings: [XFA_RASTER_WARNING] },
  };
}

/** The fallback reason of the flatten report for the requested `mode`, or undefined. */
export function flattenFallbackReason(engineUsed, mode) {
  if (mode !== "next" && mode !== "shadow") return undefined;
  return engineUsed === XFA_RASTER_FLATTEN
    ? "Flatten was handled in-editor by the XFA raster path."
    : "Flatten was handled in-editor by pdf-lib.";
}
