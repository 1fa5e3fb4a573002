// Merged output keeps every row's form: copying pages carries their widgets
// but not the document's field list, so each row's copied fields are put
// under one new parent field "row<i>", giving them the names
// "row<i>.<name>", and that parent joins the merged document's form.

function rootField(dict, PDFLib, context) {
  let current = dict;
  for (let depth = 0; depth < 32; depth += 1) {
    const parent = current.get(PDFLib.PDFName.of("Parent"));
    const parentDict = parent ? context.lookup(parent) : null;
    if (!(parentDict instanceof PDFLib.PDFDict)) return current;
    current = parentDict;
  }
  throw new Error("A form field's parents nest too deeply");
}

function topFieldRefs(pages, PDFLib, context) {
  const refs = new Map();
  for (const page of pages) {
    const annots = page.node.lookupMaybe(PDFLib.PDFName.of("Annots"), PDFLib.PDFArray);
    if (!annots) continue;
    for (let index = 0; index < annots.size(); index += 1) {
      const ref = annots.get(index);
      const widget = context.lookup(ref);
      if (!(widget instanceof PDFLib.PDFDict)) continue;
      if (widget.get(PDFLib.PDFName.of("Subtype"))?.toString() !== "/Widget") continue;
      const top = rootField(widget, PDFLib, context);
      if (!refs.has(top)) refs.set(top, top === widget ? ref : context.getObjectRef(top));
    }
  }
  return [...refs.entries()].filter(([, ref]) => ref);
}

function acroFormFields(pdfDoc, PDFLib) {
  const { context, catalog } = pdfDoc;
  let form = catalog.lookupMaybe(PDFLib.PDFName.of("AcroForm"), PDFLib.PDFDict);
  if (!form) {
    form = context.obj({ Fields: [] });
    catalog.set(PDFLib.PDFName.of("AcroForm"), context.register(form));
  }
  let fields = form.lookupMaybe(PDFLib.PDFName.of("Fields"), PDFLib.PDFArray);
  if (!fields) {
    fields = context.obj([]);
    form.set(PDFLib.PDFName.of("Fields"), fields);
  }
  if (!form.has(PDFLib.PDFName.of("DA"))) form.set(PDFLib.PDFName.of("DA"), PDFLib.PDFString.of("/Helv 0 Tf 0 g"));
  return fields;
}

/**
 * Puts the fields of `copiedPages` (the pages of row `rowNumber`, 1-based,
 * copied into `merged`) under a new parent field "row<rowNumber>" of the
 * merged form. Answers the number of fields placed.
 */
export function adoptRowFields(merged, copiedPages, rowNumber, PDFLib) {
  const { context } = merged;
  const tops = topFieldRefs(copiedPages, PDFLib, context);
  if (tops.length === 0) return 0;
  const parent = context.obj({ T: PDFLib.PDFString.of(`row${rowNumber}`), Kids: tops.map(([, ref]) => ref) });
  const parentRef = context.register(parent);
  for (const [dict] of tops) dict.set(PDFLib.PDFName.of("Parent"), parentRef);
  acroFormFields(merged, PDFLib).push(parentRef);
  return tops.length;
}
