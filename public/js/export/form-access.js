// Access to a document's pdf-lib form that keeps its XFA packet: pdf-lib
// deletes the /XFA entry of the AcroForm each time its form is asked for,
// which would drop a hybrid form's XFA layer from every export.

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
