// The files of a split: each part a new document holding copies of its
// pages, with the form its widgets belong to and the links, named
// destinations and bookmarks that lead into it, optionally password
// protected. Works on bytes and the pdf-lib namespace it is given, so it
// runs in the page and in Node alike.

import { applyPasswordProtectionToBytes } from "../password.js";
import { repairFieldsFromWidgets } from "../form-preflight.js";
import { uniqueEntryNames } from "./split-ranges.js";
import { carryNavigation, detachLinkDestinations } from "../../document/navigation/carry.js";

const REPAIR_LABEL = "split part";
// A field's parent chain is followed at most this far (a cyclic /Parent
// chain in a damaged file must not hang the split).
const MAX_FIELD_DEPTH = 32;

function widgetsOf(page, PDFLib) {
  const { PDFArray, PDFDict, PDFName } = PDFLib;
  const annots = page.node.lookupMaybe(PDFName.of("Annots"), PDFArray);
  const widgets = [];
  for (let index = 0; annots && index < annots.size(); index++) {
    const annot = annots.lookupMaybe(index, PDFDict);
    if (annot?.lookupMaybe(PDFName.of("Subtype"), PDFName) === PDFName.of("Widget")) widgets.push(annots.get(index));
  }
  return widgets;
}

// The top field (the end of the /Parent chain) of the widget at `ref`.
function topFieldRef(ref, context, PDFLib) {
  const { PDFDict, PDFName, PDFRef } = PDFLib;
  let current = ref;
  for (let depth = 0; depth < MAX_FIELD_DEPTH; depth++) {
    const dict = context.lookupMaybe(current, PDFDict);
    const parent = dict?.get(PDFName.of("Parent"));
    if (!(parent instanceof PDFRef) || !context.lookupMaybe(parent, PDFDict)) return current;
    current = parent;
  }
  return current;
}

/**
 * Gives `part` an /AcroForm listing the top fields of the widgets on its
 * pages, with the source form's /DA, /DR and /NeedAppearances copied, so
 * the copied widgets stay a working form. Nothing happens when the source
 * has no form or the part has no widgets.
 */
export function copyFormToPart(source, part, PDFLib) {
  const { PDFDict, PDFName, PDFObjectCopier, PDFRef } = PDFLib;
  const sourceForm = source.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  if (!sourceForm) return;
  const fields = [];
  const seen = new Set();
  for (const page of part.getPages()) {
    for (const widget of widgetsOf(page, PDFLib)) {
      const top = widget instanceof PDFRef ? topFieldRef(widget, part.context, PDFLib) : widget;
      const key = top instanceof PDFRef ? top.toString() : top;
      if (seen.has(key)) continue;
      seen.add(key);
      fields.push(top);
    }
  }
  if (fields.length === 0) return;
  const copier = PDFObjectCopier.for(source.context, part.context);
  const form = part.context.obj({});
  form.set(PDFName.of("Fields"), part.context.obj(fields));
  for (const key of ["DA", "DR", "NeedAppearances", "Q"]) {
    const value = sourceForm.get(PDFName.of(key));
    if (value !== undefined) form.set(PDFName.of(key), copier.copy(value));
  }
  part.catalog.set(PDFName.of("AcroForm"), part.context.register(form));
}

/**
 * The bytes of one part: a new document with copies of `pages` (0-based
 * indices of `source`, a loaded pdf-lib document) and their form,
 * protected with `password` when one is given (field appearances left as
 * they are; `revision6Entries` as applyPasswordProtectionToBytes takes it).
 * @param {any} source
 * @param {number[]} pages
 * @param {{PDFLib?: any, password?: string, revision6Entries?: any, permissions?: number | null}} [options]
 */
export async function buildSplitPart(
  source,
  pages,
  { PDFLib, password = "", revision6Entries = null, permissions = null } = {},
) {
  const part = await PDFLib.PDFDocument.create();
  detachLinkDestinations(source, PDFLib);
  const copied = await part.copyPages(source, pages);
  for (const page of copied) part.addPage(page);
  const sourcePages = source.getPages().map((page) => page.ref);
  const pageMap = new Map(pages.map((index, position) => [sourcePages[index], copied[position].ref]));
  carryNavigation(part, [{ doc: source, pages: sourcePages, pageMap, outputPages: copied }], PDFLib);
  copyFormToPart(source, part, PDFLib);
  if (part.catalog.has(PDFLib.PDFName.of("AcroForm"))) repairFieldsFromWidgets(part, REPAIR_LABEL, PDFLib);
  const bytes = await part.save();
  if (!password) return bytes;
  return applyPasswordProtectionToBytes(
    bytes,
    password,
    { updateFieldAppearances: false, debugLabel: "split-part", permissions },
    { PDFLib, revision6Entries },
  );
}

/**
 * Every part of `splits` ([{name, pages}]) cut from `source` (a loaded
 * pdf-lib document), in order: [{name, bytes}]. Rejects when a part cannot
 * be built; nothing is answered then.
 * @param {any} source
 * @param {{name: string, pages: number[]}[]} splits
 * @param {{PDFLib?: any, password?: string, revision6Entries?: any, permissions?: number | null}} [options]
 */
export async function buildSplitParts(
  source,
  splits,
  { PDFLib, password = "", revision6Entries = null, permissions = null } = {},
) {
  const parts = [];
  for (const split of splits)
    parts.push({
      name: split.name,
      bytes: await buildSplitPart(source, split.pages, { PDFLib, password, revision6Entries, permissions }),
    });
  return parts;
}

/** The files of `parts` ([{name, bytes}]) in one ZIP blob, each under a unique one-component name at its root. */
export async function packSplitArchive(parts, JSZip) {
  if (typeof JSZip !== "function") throw new Error("The ZIP library (JSZip) is not loaded");
  const zip = new JSZip();
  const names = uniqueEntryNames(parts.map((part) => part.name));
  parts.forEach((part, index) => zip.file(names[index], part.bytes));
  return zip.generateAsync({ type: "blob", mimeType: "application/zip" });
}
