// The values imported for the document's own form fields, written into the
// rebuilt document by the kind of each field: text fields take the value
// as text, check boxes are ticked only by values that mean checked, choice
// fields and radio groups select the value.

// Texts that mean a ticked box, compared without case or surrounding blanks.
// "Off", "false", "0", "no" and the empty text leave the box unticked.
const CHECKED_TEXTS = new Set(["true", "yes", "on", "1", "checked"]);

/**
 * True when `value` means a ticked check box: true, a non-zero number, one
 * of the checked texts, or the box's own on-state name (`onValue`).
 */
export function meansChecked(value, onValue = null) {
  if (typeof value === "boolean") return value;
  if (typeof value === "number") return value !== 0 && Number.isFinite(value);
  if (typeof value !== "string") return false;
  const text = value.trim();
  if (onValue && text === onValue && text.toLowerCase() !== "off") return true;
  return CHECKED_TEXTS.has(text.toLowerCase());
}

function onStateName(checkBox, PDFLib) {
  try {
    const onValue = checkBox.acroField.getOnValue?.();
    return onValue instanceof PDFLib.PDFName ? onValue.decodeText() : null;
  } catch {
    return null;
  }
}

const asText = (value) => (value == null ? "" : String(value));

/**
 * Writes `value` into `field` by the field's kind: a text field takes it as
 * text, a check box is ticked only by a value that means checked (its own
 * on-state name included), a choice field or radio group selects it.
 * Answers false, writing nothing, for kinds that take no value (buttons,
 * signatures). Throws what the field throws for a value it refuses.
 */
export function writeFieldValue(field, value, PDFLib) {
  const { PDFTextField, PDFCheckBox, PDFDropdown, PDFOptionList, PDFRadioGroup } = PDFLib;
  if (field instanceof PDFTextField) {
    field.setText(asText(value));
  } else if (field instanceof PDFCheckBox) {
    if (meansChecked(value, onStateName(field, PDFLib))) field.check();
    else field.uncheck();
  } else if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
    field.select(Array.isArray(value) ? value.map(asText) : asText(value));
  } else if (field instanceof PDFRadioGroup) {
    field.select(asText(Array.isArray(value) ? value[0] : value));
  } else {
    return false;
  }
  return true;
}

/**
 * Writes every `formFields` entry ({actualFieldName, value, type}) into the
 * field of that name in `form`. Entries without a name, or whose field is
 * missing, are skipped; an entry that fails is logged without its value and
 * skipped. Answers the number of fields written.
 */
export function replayImportedFormValues(form, formFields, PDFLib) {
  let written = 0;
  for (const entry of formFields.values()) {
    const name = entry?.actualFieldName;
    if (!name) continue;
    const field = form.getFieldMaybe(name);
    if (!field) continue;
    try {
      if (writeFieldValue(field, entry.value, PDFLib)) written += 1;
    } catch (error) {
      console.warn("An imported form value could not be written into its field:", error?.name ?? "Error");
    }
  }
  return written;
}
