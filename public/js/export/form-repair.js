// The repair of a document's AcroForm field list from its page widgets:
// files whose /Fields misses the fields their pages show (or holds entries
// that are not fields) get a list pdf-lib can fill and flatten. Fields
// listed without a widget (hidden or calculated fields) are kept.

import { withXfaKept } from "./form-access.js";

const LOG_PREFIX = "[PDF-FORM-REPAIR]";
// A /Parent chain longer than this is treated as broken, like a cycle.
const MAX_PARENT_DEPTH = 64;

/**
 * Rewrites the name-typed strings of a field dictionary the way pdf-lib
 * reads them: /T as a hex string, /DA as a literal string, and /V of a text
 * field (/FT /Tx) as a hex string, each of the name's text. Answers how
 * many entries changed.
 */
export function normalizePdfLibFieldLikeStrings(fieldDict, PDFLib) {
  const { PDFName, PDFHexString, PDFString, PDFDict } = PDFLib;
  if (!(fieldDict instanceof PDFDict)) return 0;
  let changed = 0;
  const rewrite = (key, make) => {
    const value = fieldDict.get(PDFName.of(key));
    if (!(value instanceof PDFName)) return;
    fieldDict.set(PDFName.of(key), make(value.decodeText()));
    changed += 1;
  };
  rewrite("T", (text) => PDFHexString.fromText(text));
  rewrite("DA", (text) => PDFString.of(text));
  if (fieldDict.get(PDFName.of("FT")) === PDFName.of("Tx")) rewrite("V", (text) => PDFHexString.fromText(text));
  return changed;
}

// {ref, dict} of a reference to a dictionary or of a direct dictionary the
// document holds under a reference; null otherwise.
function resolveEntry(pdfDoc, value, PDFLib) {
  const { PDFRef, PDFDict } = PDFLib;
  if (value instanceof PDFRef) {
    const dict = pdfDoc.context.lookup(value);
    return dict instanceof PDFDict ? { ref: value, dict } : null;
  }
  if (value instanceof PDFDict) {
    const ref = pdfDoc.context.getObjectRef(value);
    return ref ? { ref, dict: value } : null;
  }
  return null;
}

/**
 * The reference of the top-level field of a widget annotation: the last
 * dictionary reached by climbing /Parent from the widget (a widget without
 * /Parent that has /FT is its own field). The climb stops at a parent that
 * is missing or cannot be resolved and at a repeated reference (a cycle).
 * Every dictionary passed is normalised (`normalizePdfLibFieldLikeStrings`).
 * Answers null for a widget that belongs to no field.
 */
export function getPdfLibTopLevelFieldRefFromWidget(pdfDoc, widgetRef, widgetDict, PDFLib) {
  const { PDFName } = PDFLib;
  normalizePdfLibFieldLikeStrings(widgetDict, PDFLib);
  let current = resolveEntry(pdfDoc, widgetDict.get(PDFName.of("Parent")), PDFLib);
  if (!current) {
    if (!(widgetDict.lookup(PDFName.of("FT")) instanceof PDFName)) return null;
    return widgetRef ?? pdfDoc.context.getObjectRef(widgetDict) ?? null;
  }
  const seen = new Set([widgetRef?.toString()]);
  for (let depth = 0; depth < MAX_PARENT_DEPTH; depth++) {
    seen.add(current.ref.toString());
    normalizePdfLibFieldLikeStrings(current.dict, PDFLib);
    const parent = resolveEntry(pdfDoc, current.dict.get(PDFName.of("Parent")), PDFLib);
    if (!parent || seen.has(parent.ref.toString())) break;
    current = parent;
  }
  return current.ref;
}

// The valid entries of /Fields as references, each once, and the count of invalid ones.
function existingFields(pdfDoc, fieldsArray, PDFLib) {
  const refs = new Map();
  let invalid = 0;
  let repeated = 0;
  for (const value of fieldsArray.asArray()) {
    const entry = resolveEntry(pdfDoc, value, PDFLib);
    if (!entry) invalid += 1;
    else if (refs.has(entry.ref.toString())) repeated += 1;
    else refs.set(entry.ref.toString(), entry.ref);
  }
  return { refs, invalid, repeated, direct: fieldsArray.asArray().some((value) => value instanceof PDFLib.PDFDict) };
}

// The top-level fields of every page's widgets, each once, in the order met.
function widgetFields(pdfDoc, PDFLib) {
  const { PDFName, PDFArray, PDFDict, PDFRef } = PDFLib;
  const refs = new Map();
  for (const page of pdfDoc.getPages()) {
    const annots = page.node.lookupMaybe(PDFName.of("Annots"), PDFArray);
    if (!annots) continue;
    for (let index = 0; index < annots.size(); index++) {
      const raw = annots.get(index);
      const dict = annots.lookupMaybe(index, PDFDict);
      if (!dict || dict.get(PDFName.of("Subtype")) !== PDFName.of("Widget")) continue;
      const ref = getPdfLibTopLevelFieldRefFromWidget(pdfDoc, raw instanceof PDFRef ? raw : null, dict, PDFLib);
      if (ref && !refs.has(ref.toString())) refs.set(ref.toString(), ref);
    }
  }
  return refs;
}

// pdf-lib takes a field without /Kids for its own widget and, when it draws
// the appearances at save, fails on such a field that has no /Rect (a
// hidden or calculated field listed without any widget). An empty /Kids
// says the same thing, a field without widgets, in a form pdf-lib reads.
function markWidgetlessFields(pdfDoc, refs, PDFLib) {
  const { PDFName, PDFArray } = PDFLib;
  let marked = 0;
  for (const ref of refs) {
    const dict = pdfDoc.context.lookup(ref);
    if (dict.has(PDFName.of("Kids")) || dict.lookupMaybe(PDFName.of("Rect"), PDFArray)) continue;
    dict.set(PDFName.of("Kids"), pdfDoc.context.obj([]));
    marked += 1;
  }
  return marked;
}

const NOT_REPAIRED = Object.freeze({
  repaired: false,
  invalidEntryCount: 0,
  existingFieldCount: 0,
  recoveredFieldCount: 0,
});

/**
 * Rebuilds /Fields of the document's AcroForm: the valid existing entries
 * (references to dictionaries, each once, in their order), then the
 * top-level fields of the page widgets that are not listed yet. Invalid
 * and repeated entries are dropped; listed fields without any widget get
 * an empty /Kids (see `markWidgetlessFields`). Answers the repair summary {repaired,
 * invalidEntryCount, existingFieldCount, recoveredFieldCount}; a list that
 * needs no change is left as it is (repaired false).
 * @param {any} pdfDoc
 * @param {{PDFLib?: any, contextLabel?: string, log?: Console}} [options]
 */
export function repairPdfLibAcroFormFieldsFromWidgets(
  pdfDoc,
  { PDFLib, contextLabel = "form repair", log = console } = {},
) {
  const { PDFName, PDFArray, PDFDict } = PDFLib;
  if (!pdfDoc?.catalog || !pdfDoc.context) return { ...NOT_REPAIRED };
  withXfaKept(pdfDoc, PDFLib, () => {
    try {
      pdfDoc.getForm();
    } catch {
      log.warn(`${LOG_PREFIX} ${contextLabel}: pdf-lib could not initialize the form cache before widget repair.`);
    }
  });
  const acroForm = pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  if (!acroForm) return { ...NOT_REPAIRED };
  let fieldsArray = acroForm.lookupMaybe(PDFName.of("Fields"), PDFArray);
  if (!fieldsArray) {
    fieldsArray = pdfDoc.context.obj([]);
    acroForm.set(PDFName.of("Fields"), fieldsArray);
  }
  const existing = existingFields(pdfDoc, fieldsArray, PDFLib);
  const widgets = widgetFields(pdfDoc, PDFLib);
  const marked = markWidgetlessFields(pdfDoc, existing.refs.values(), PDFLib);
  if (marked > 0)
    log.info(`${LOG_PREFIX} ${contextLabel}: ${marked} listed fields without widgets kept without widgets`);
  const added = [...widgets.keys()].filter((key) => !existing.refs.has(key));
  const counts = { invalidEntryCount: existing.invalid, existingFieldCount: existing.refs.size };
  const unchanged = existing.invalid === 0 && existing.repeated === 0 && !existing.direct && added.length === 0;
  const rebuilt = [...existing.refs.values(), ...added.map((key) => widgets.get(key))];
  if (unchanged || rebuilt.length === 0) return { repaired: false, ...counts, recoveredFieldCount: 0 };
  acroForm.set(PDFName.of("Fields"), pdfDoc.context.obj(rebuilt));
  log.info(`${LOG_PREFIX} ${contextLabel}: rebuilt AcroForm Fields from widget annotations`, {
    ...counts,
    widgetFieldCount: widgets.size,
    recoveredFieldCount: rebuilt.length,
  });
  return { repaired: true, ...counts, recoveredFieldCount: rebuilt.length };
}
