// The font of a form field's appearance. pdf-lib draws a field anew in the
// standard Helvetica, which cannot encode most scripts; a field whose text
// (its value, its options) Helvetica cannot encode is drawn here first in
// one face of the editor that has all of it, so the save leaves it be.

import { withXfaKept } from "../form-access.js";
import { createPacer } from "../turns.js";
import { exportFontsOf } from "./export-fonts.js";

const texts = (values) => values.filter((value) => typeof value === "string" && value !== "");

/**
 * The texts a field's appearance draws or may draw: a text field's value,
 * a choice field's options and selection; none for buttons, check boxes
 * and radio groups (their marks come from the symbol font).
 */
export function fieldTexts(field, PDFLib) {
  if (field instanceof PDFLib.PDFTextField) return texts([field.getText()]);
  if (field instanceof PDFLib.PDFDropdown || field instanceof PDFLib.PDFOptionList) {
    return texts([...field.getOptions(), ...field.getSelected()]);
  }
  return [];
}

/**
 * Draws the appearance of every field of `pdfDoc`'s form that needs one
 * (with `everyField`, of every field) and whose texts the standard
 * Helvetica cannot encode, in the one face that has all of them (see
 * `singleFontFor`), with each text's glyphs in that face's subset. Other
 * fields are left to the save. Rejects with the ExportRefusal of a field
 * whose characters no single face has. Without a form, does nothing; an
 * XFA packet stays.
 */
export async function drawFieldAppearancesInTheirFaces(
  pdfDoc,
  { PDFLib, everyField = false, fonts = exportFontsOf(pdfDoc, { PDFLib }) },
) {
  if (!pdfDoc.catalog.lookupMaybe(PDFLib.PDFName.of("AcroForm"), PDFLib.PDFDict)) return;
  const pace = createPacer();
  await withXfaKept(pdfDoc, PDFLib, async () => {
    for (const field of pdfDoc.getForm().getFields()) {
      await pace();
      if (!everyField && !(typeof field.needsAppearancesUpdate === "function" && field.needsAppearancesUpdate()))
        continue;
      const values = fieldTexts(field, PDFLib);
      if (values.length === 0) continue;
      const font = await fonts.singleFontFor(values.join(" "));
      if (font.name === PDFLib.StandardFonts.Helvetica) continue;
      for (const value of values) font.encodeText(value);
      field.defaultUpdateAppearances(font);
    }
  });
}
