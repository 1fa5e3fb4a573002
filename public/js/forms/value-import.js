// Imported form values: a JSON object keyed by field name, written into the
// open document's fields and recorded in `formFields`, which the export
// writes again into the document it rebuilds. Check boxes are ticked only
// by values that mean checked, the export's own rule.

import { inspectPdfLibFormFields } from "../export/form-access.js";
import { writeFieldValue } from "../export/form-values.js";
import { fieldKindName } from "./field-inspection.js";

export const NOT_AN_OBJECT = "Form values must be a JSON object keyed by field name.";

function isPlainObject(value) {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/**
 * Writes `values` ({name: value}) into the fields of `pdfDoc`, in the
 * object's order. Answers {updated: names, skipped: [{name, reason}]}: a
 * name the form lacks is skipped as "unknown_field", buttons and signatures
 * as "unsupported_field_type", a value the field refuses with the error's
 * message. Every updated field is recorded in `formFields` as
 * {actualFieldName, value (unchanged), type (kind name)}, and
 * `onChanged()` runs once when anything was updated. Throws NOT_AN_OBJECT
 * for anything but a plain object, and the inspection error of a form that
 * cannot be read.
 */
export function importFormValues(pdfDoc, values, { PDFLib, formFields, onChanged = () => {}, log = console }) {
  if (!isPlainObject(values)) throw new TypeError(NOT_AN_OBJECT);
  const { fields, error } = inspectPdfLibFormFields(pdfDoc, { PDFLib, contextLabel: "form value import", log });
  if (error) throw error;
  const byName = new Map(fields.map((field) => [field.getName(), field]));
  const updated = [];
  const skipped = [];
  for (const [name, value] of Object.entries(values)) {
    const field = byName.get(name);
    if (!field) {
      skipped.push({ name, reason: "unknown_field" });
      continue;
    }
    const kind = fieldKindName(field, PDFLib);
    try {
      if (!writeFieldValue(field, value, PDFLib)) {
        skipped.push({ name, reason: "unsupported_field_type" });
        continue;
      }
    } catch (failure) {
      skipped.push({ name, reason: failure?.message ?? String(failure) });
      continue;
    }
    formFields.set(name, { actualFieldName: name, value, type: kind });
    updated.push(name);
  }
  if (updated.length > 0) onChanged();
  return { updated, skipped };
}
