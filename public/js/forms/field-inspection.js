// The document's own form as the page reads it: the kind of a field, the
// value of one field, and the form report of the inspection dialog (the
// fields are found by the export's form inspection, which keeps the /XFA
// entry that pdf-lib's form access deletes).

import { inspectPdfLibFormFields } from "../export/form-access.js";

const XFA_KEPT_WARNING =
  "XFA data was preserved. This editor surface exposes AcroForm fields only; " +
  "use the Quillspan SDK for XFA dataset inspection or filling.";

// pdf-lib's classes by the kind names the form report and the imported
// values carry. The minified library renames its classes, so a field's
// kind is found by `instanceof`, never by its constructor's name.
const FIELD_KINDS = Object.freeze([
  "PDFTextField",
  "PDFCheckBox",
  "PDFDropdown",
  "PDFOptionList",
  "PDFRadioGroup",
  "PDFButton",
  "PDFSignature",
]);
const UNKNOWN_KIND = "PDFField";

/** The form kind name of `field` ("PDFTextField", … or "PDFField" when none matches). */
export function fieldKindName(field, PDFLib) {
  return (
    FIELD_KINDS.find((kind) => typeof PDFLib[kind] === "function" && field instanceof PDFLib[kind]) ?? UNKNOWN_KIND
  );
}

/** "text", "checkbox", … : the kind name without "PDF" and "Field", lower-cased; "unknown" when nothing is left. */
export function reportKindOf(kindName) {
  const bare = kindName
    .replace(/^PDF/, "")
    .replace(/Field$/, "")
    .toLowerCase();
  return bare === "" ? "unknown" : bare;
}

function choiceSelection(field, PDFLib) {
  if (field instanceof PDFLib.PDFRadioGroup) return field.getSelected() ?? null;
  const selected = field.getSelected();
  return Array.isArray(selected) && selected.length > 0 ? selected : null;
}

/**
 * The value of `field`: {type, value} where type is its kind name; a text
 * field answers its text ("" when none), a check box whether it is
 * checked, a dropdown, option list or radio group its selection (null when
 * none), other kinds null. A field that cannot be read answers null with
 * the error's message as `error`.
 */
export function readPdfLibFieldValue(field, PDFLib) {
  const type = fieldKindName(field, PDFLib);
  try {
    if (type === "PDFTextField") return { type, value: field.getText() ?? "" };
    if (type === "PDFCheckBox") return { type, value: field.isChecked() };
    if (type === "PDFDropdown" || type === "PDFOptionList" || type === "PDFRadioGroup") {
      return { type, value: choiceSelection(field, PDFLib) };
    }
    return { type, value: null };
  } catch (error) {
    return { type, value: null, error: error?.message ?? String(error) };
  }
}

const OPTION_KINDS = new Set(["PDFDropdown", "PDFOptionList", "PDFRadioGroup"]);

function reportRow(field, PDFLib) {
  const { type, value, error } = readPdfLibFieldValue(field, PDFLib);
  const row = { name: field.getName(), kind: reportKindOf(type), value };
  if (OPTION_KINDS.has(type) && !error) {
    try {
      row.options = field.getOptions();
    } catch {
      // A field whose options cannot be read is reported without them.
    }
  }
  Object.assign(row, { required: field.isRequired(), readOnly: field.isReadOnly(), source: "acroform" });
  return row;
}

function technologyOf(hasXfa, fieldCount) {
  if (hasXfa && fieldCount > 0) return "hybrid";
  if (hasXfa) return "xfa";
  return fieldCount > 0 ? "acroform" : "none";
}

/**
 * The form report of `pdfDoc`: {technology, hasXfa, fieldCount,
 * acroFieldCount, xfaFieldCount, fields, warnings}. Throws the inspection
 * error when the form cannot be read.
 * @param {any} pdfDoc
 * @param {{PDFLib?: any, log?: Console}} [options]
 */
export function buildFormReport(pdfDoc, { PDFLib, log = console } = {}) {
  const { fields, error, hasXfa } = inspectPdfLibFormFields(pdfDoc, { PDFLib, contextLabel: "form report", log });
  if (error) throw error;
  const rows = fields.map((field) => reportRow(field, PDFLib));
  return {
    technology: technologyOf(hasXfa, rows.length),
    hasXfa,
    fieldCount: rows.length,
    acroFieldCount: rows.length,
    xfaFieldCount: 0,
    fields: rows,
    warnings: hasXfa ? [XFA_KEPT_WARNING] : [],
  };
}
