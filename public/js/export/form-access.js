// Access to a document's pdf-lib form that keeps its XFA packet: pdf-lib
// deletes the /XFA entry of the AcroForm each time its form is asked for,
// which would drop a hybrid form's XFA layer from every export. The
// inspection of the form's fields that the export and the form helpers use.

function acroFormOf(pdfDoc, PDFLib) {
  return pdfDoc.catalog.lookupMaybe(PDFLib.PDFName.of("AcroForm"), PDFLib.PDFDict) ?? null;
}

/**
 * Runs `use()` and puts the AcroForm's /XFA entry back once it is done
 * (for a promise, once it settles), if it was deleted meanwhile, whatever
 * `use` does. Answers what `use` answers. pdf-lib also asks for its form
 * inside field updates, so the whole use of the form goes inside.
 */
export function withXfaKept(pdfDoc, PDFLib, use) {
  const XFA = PDFLib.PDFName.of("XFA");
  const xfa = acroFormOf(pdfDoc, PDFLib)?.get(XFA);
  const restore = () => {
    const acroForm = acroFormOf(pdfDoc, PDFLib);
    if (xfa && acroForm && !acroForm.has(XFA)) acroForm.set(XFA, xfa);
  };
  let result;
  try {
    result = use();
  } catch (error) {
    restore();
    throw error;
  }
  if (typeof result?.then === "function") return result.finally(restore);
  restore();
  return result;
}

/** Regenerates the stale field appearances of `pdfDoc`'s form, keeping its XFA packet. */
export function updateAppearancesKeepingXfa(pdfDoc, PDFLib) {
  withXfaKept(pdfDoc, PDFLib, () => pdfDoc.getForm().updateFieldAppearances());
}

/**
 * The document's form and its fields: {form, fields, error, hasXfa}. A
 * form pdf-lib cannot open answers form null; fields it cannot list answer
 * an empty list; both with the error, logged with `contextLabel`. A
 * document without /AcroForm answers no form and no fields and is left
 * without one (pdf-lib's form access would add an empty form to it).
 * @param {any} pdfDoc
 * @param {{PDFLib?: any, contextLabel?: string, log?: Console}} [options]
 */
export function inspectPdfLibFormFields(pdfDoc, { PDFLib, contextLabel = "form inspection", log = console } = {}) {
  const acroForm = acroFormOf(pdfDoc, PDFLib);
  const hasXfa = acroForm?.has(PDFLib.PDFName.of("XFA")) === true;
  if (!acroForm) return { form: null, fields: [], error: null, hasXfa };
  return withXfaKept(pdfDoc, PDFLib, () => {
    let form;
    try {
      form = pdfDoc.getForm();
    } catch (error) {
      log.warn(`Could not access the PDF form object during ${contextLabel}; treating fields as unavailable.`, error);
      return { form: null, fields: [], error, hasXfa };
    }
    try {
      return { form, fields: form.getFields(), error: null, hasXfa };
    } catch (error) {
      log.warn(`Could not inspect PDF form fields during ${contextLabel}; treating fields as unavailable.`, error);
      return { form, fields: [], error, hasXfa };
    }
  });
}
