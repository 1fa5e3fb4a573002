// The page tree as a reader sees it, and its repair after loading. The PDF
// library walks a page tree by recursion and trusts its /Parent links and
// /Count entries, so a tree nested thousands of levels deep, or one whose
// /Kids lead back to an ancestor, overflows the stack in every engine that
// asks for the pages. The walk here is iterative, visits every node once
// and is bounded in depth; a tree the library could not walk safely is
// rebuilt flat (the root lists the pages, each page carrying what it
// inherited), keeping the pages in the order a reader shows them.

import type { PDFContext, PDFDict, PDFDocument, PDFName, PDFObject, PDFRef } from "../streams/pdf-library";
import { PdfEngineError } from "../contracts/engine-error";

/** Deepest page tree the walk follows; a deeper one is refused. */
export const MAX_PAGE_TREE_DEPTH = 65536;

/** Deepest tree left as it is: the library's own walks recurse once a level. */
const SAFE_LIBRARY_DEPTH = 64;

const INHERITED_KEYS = ["Resources", "MediaBox", "CropBox", "Rotate"] as const;

export const DAMAGED_CATALOG_MESSAGE =
  "The document's catalog is damaged: it is not a dictionary, so its pages cannot be found. Open the file in another reader and save a repaired copy first.";
export const DAMAGED_PAGE_TREE_MESSAGE =
  "The document's page tree is damaged: the catalog's /Pages is not a page tree dictionary. Open the file in another reader and save a repaired copy first.";
export const DEEP_PAGE_TREE_MESSAGE = `The document's page tree is nested more than ${MAX_PAGE_TREE_DEPTH} levels deep; it is not read.`;

/**
 * The classes of one copy of the PDF library (the engines bundle their own,
 * the page has another), so the same repair serves both.
 */
export interface PageTreeLibrary {
  PDFArray: { withContext(context: PDFContext): { push(object: PDFObject): void } } & (abstract new (
    ...args: never[]
  ) => unknown);
  PDFDict: abstract new (...args: never[]) => PDFDict;
  PDFName: { of(name: string): PDFName };
  PDFNumber: { of(value: number): PDFObject };
  PDFRef: abstract new (...args: never[]) => PDFRef;
  PDFPageLeaf: { fromMapWithContext(map: Map<PDFName, PDFObject>, context: PDFContext): PDFDict };
  PDFPageTree: { fromMapWithContext(map: Map<PDFName, PDFObject>, context: PDFContext): PDFDict };
  PDFStream: abstract new (...args: never[]) => unknown;
}

// Drops the page entries of a type no reader can use, as readers ignore
// them: /Resources that is not a dictionary, /Annots that is not an
// array, /Contents that is neither a stream nor an array of streams (an
// array keeps its streams). Answers whether anything was dropped.
function dropWrongTypedEntries(lib: PageTreeLibrary, context: PDFContext, page: PDFDict): boolean {
  let changed = false;
  const resourcesKey = lib.PDFName.of("Resources");
  const annotsKey = lib.PDFName.of("Annots");
  const contentsKey = lib.PDFName.of("Contents");
  const resources = page.get(resourcesKey);
  if (resources !== undefined && !(context.lookup(resources) instanceof lib.PDFDict)) {
    page.delete(resourcesKey);
    changed = true;
  }
  const annots = page.get(annotsKey);
  if (annots !== undefined && !(context.lookup(annots) instanceof lib.PDFArray)) {
    page.delete(annotsKey);
    changed = true;
  }
  const contents = page.get(contentsKey);
  const resolved = contents === undefined ? undefined : context.lookup(contents);
  if (resolved === undefined || resolved instanceof lib.PDFStream) return changed;
  if (resolved instanceof lib.PDFArray) {
    const elements = resolved as unknown as {
      size(): number;
      get(index: number): PDFObject;
      remove(index: number): void;
    };
    for (let index = elements.size() - 1; index >= 0; index -= 1) {
      if (!(context.lookup(elements.get(index)) instanceof lib.PDFStream)) {
        elements.remove(index);
        changed = true;
      }
    }
    return changed;
  }
  page.delete(contentsKey);
  return true;
}

interface LeafVisit {
  dict: PDFDict;
  ref: PDFRef | undefined;
  parentRef: PDFRef | undefined;
  inherited: Map<string, PDFObject>;
}

interface WalkFrame {
  value: PDFObject | undefined;
  parentRef: PDFRef | undefined;
  inherited: Map<string, PDFObject>;
  depth: number;
}

/** The leaves of the tree at `root` in reading order, and whether the library may walk it as stored. */
export interface PageTreeWalk {
  leaves: LeafVisit[];
  sound: boolean;
}

function nameText(value: PDFObject | undefined): string | undefined {
  const text = value?.toString();
  return text?.startsWith("/") ? text.slice(1) : undefined;
}

/**
 * Walks the page tree from `rootRef` depth first, iteratively: a node met a
 * second time (a loop or a shared kid) is passed over, a kid that is not a
 * dictionary is passed over, a node is a page when its /Type is /Page or it
 * has no /Kids. Throws a `PdfEngineError` past MAX_PAGE_TREE_DEPTH levels.
 */
export function walkPageTree(lib: PageTreeLibrary, context: PDFContext, rootRef: PDFObject): PageTreeWalk {
  const kidsKey = lib.PDFName.of("Kids");
  const typeKey = lib.PDFName.of("Type");
  const parentKey = lib.PDFName.of("Parent");
  const countKey = lib.PDFName.of("Count");
  const visited = new Set<PDFObject>();
  const leaves: LeafVisit[] = [];
  const counted: Array<{ dict: PDFDict; firstLeaf: number; frameEnd: number }> = [];
  let sound = true;
  const stack: WalkFrame[] = [{ value: rootRef, parentRef: undefined, inherited: new Map(), depth: 0 }];
  const pending: Array<{ dict: PDFDict; firstLeaf: number; stackSize: number }> = [];
  const closeNodes = () => {
    while (pending.length > 0 && stack.length <= pending[pending.length - 1].stackSize) {
      const node = pending.pop()!;
      counted.push({ dict: node.dict, firstLeaf: node.firstLeaf, frameEnd: leaves.length });
    }
  };
  while (stack.length > 0) {
    closeNodes();
    const frame = stack.pop()!;
    const ref = frame.value instanceof lib.PDFRef ? frame.value : undefined;
    const dict = ref ? context.lookup(ref) : frame.value;
    if (!(dict instanceof lib.PDFDict)) {
      sound = false;
      continue;
    }
    const identity = ref ?? dict;
    if (visited.has(identity) || visited.has(dict)) {
      sound = false;
      continue;
    }
    visited.add(identity);
    visited.add(dict);
    if (!ref && frame.depth > 0) sound = false;
    if (frame.depth > 0 && dict.get(parentKey) !== frame.parentRef) sound = false;
    const kids = dict.lookup(kidsKey) as PDFObject | undefined;
    const type = nameText(dict.get(typeKey));
    if (type === "Page" || kids === undefined) {
      if (type !== "Page" || frame.depth === 0) sound = false;
      leaves.push({ dict, ref, parentRef: frame.parentRef, inherited: frame.inherited });
      continue;
    }
    if (!(kids instanceof lib.PDFArray) || type !== "Pages") {
      sound = false;
      if (!(kids instanceof lib.PDFArray)) continue;
    }
    if (frame.depth >= MAX_PAGE_TREE_DEPTH) throw new PdfEngineError(DEEP_PAGE_TREE_MESSAGE);
    if (frame.depth >= SAFE_LIBRARY_DEPTH) sound = false;
    const inherited = new Map(frame.inherited);
    for (const key of INHERITED_KEYS) {
      const value = dict.get(lib.PDFName.of(key));
      const usable = key !== "Resources" || context.lookup(value) instanceof lib.PDFDict;
      if (value !== undefined && usable) inherited.set(key, value);
    }
    pending.push({ dict, firstLeaf: leaves.length, stackSize: stack.length });
    const kidArray = kids as unknown as { size(): number; get(index: number): PDFObject };
    for (let index = kidArray.size() - 1; index >= 0; index -= 1) {
      stack.push({ value: kidArray.get(index), parentRef: ref, inherited, depth: frame.depth + 1 });
    }
  }
  stack.length = 0;
  closeNodes();
  for (const node of counted) {
    const count = node.dict.lookup(countKey) as PDFObject | undefined;
    if (Number(count?.toString()) !== node.frameEnd - node.firstLeaf) sound = false;
  }
  return { leaves, sound };
}

/**
 * Checks the catalogue and the page tree of a loaded document and rebuilds
 * the tree flat when the library could not walk it as stored: a loop, a
 * shared or direct kid, a wrong /Parent or /Count, a page without /Type, or
 * a tree deeper than the library's recursion allows. Each page then holds
 * the attributes it inherited along the path that reached it. Page entries
 * of a type no reader uses are dropped (see dropWrongTypedEntries). Throws
 * a `PdfEngineError` naming the catalogue or the page tree when either is
 * not a dictionary. Answers whether anything changed.
 */
export function repairPageTree(pdfDoc: PDFDocument, lib: PageTreeLibrary): boolean {
  const { context } = pdfDoc;
  const catalog: unknown = pdfDoc.catalog;
  if (!(catalog instanceof lib.PDFDict)) throw new PdfEngineError(DAMAGED_CATALOG_MESSAGE);
  const pagesKey = lib.PDFName.of("Pages");
  const rootValue = catalog.get(pagesKey);
  const rootRef = rootValue instanceof lib.PDFRef ? rootValue : undefined;
  const rootDict = rootRef ? context.lookup(rootRef) : rootValue;
  if (!(rootDict instanceof lib.PDFDict)) throw new PdfEngineError(DAMAGED_PAGE_TREE_MESSAGE);
  const walk = walkPageTree(lib, context, rootValue!);
  const isLibraryTree = rootDict.constructor === (lib.PDFPageTree as unknown);
  let dropped = false;
  for (const leaf of walk.leaves) dropped = dropWrongTypedEntries(lib, context, leaf.dict) || dropped;
  if (walk.sound && rootRef && isLibraryTree) return dropped;

  const rootIsPage = walk.leaves.some((leaf) => leaf.dict === rootDict);
  const rootEntries = rootIsPage ? new Map<PDFName, PDFObject>() : new Map(rootDict.entries());
  const newRoot = lib.PDFPageTree.fromMapWithContext(rootEntries, context);
  const newRootRef = rootRef ?? context.register(newRoot);
  if (rootRef) context.assign(rootRef, newRoot);
  catalog.set(pagesKey, newRootRef);
  const kids = lib.PDFArray.withContext(context);
  for (const leaf of walk.leaves) {
    const page = lib.PDFPageLeaf.fromMapWithContext(new Map(leaf.dict.entries()), context);
    for (const key of INHERITED_KEYS) {
      const name = lib.PDFName.of(key);
      const value = leaf.inherited.get(key);
      if (!page.has(name) && value !== undefined) page.set(name, value);
    }
    page.set(lib.PDFName.of("Type"), lib.PDFName.of("Page"));
    page.set(lib.PDFName.of("Parent"), newRootRef);
    const leafRef = leaf.ref && leaf.ref !== rootRef ? leaf.ref : context.register(page);
    if (leafRef === leaf.ref) context.assign(leafRef, page);
    kids.push(leafRef);
  }
  newRoot.set(lib.PDFName.of("Type"), lib.PDFName.of("Pages"));
  newRoot.set(lib.PDFName.of("Kids"), kids as unknown as PDFObject);
  newRoot.set(lib.PDFName.of("Count"), lib.PDFNumber.of(walk.leaves.length));
  newRoot.delete(lib.PDFName.of("Parent"));
  const cached = pdfDoc as unknown as { pageCount?: number; pageCache?: { invalidate(): void } };
  cached.pageCount = undefined;
  cached.pageCache?.invalidate();
  return true;
}

/** Deepest form field tree kept; the library's walks of fields recurse once a level. */
export const MAX_FIELD_TREE_DEPTH = 256;

export const DEEP_FIELD_TREE_MESSAGE = `The document's form is damaged: its field tree is nested more than ${MAX_FIELD_TREE_DEPTH} levels deep. Open the file in another reader and save a repaired copy first.`;

/**
 * Makes the form's field tree one the library can walk: an /AcroForm or
 * /Fields of the wrong type is dropped (readers ignore it), a field met a
 * second time through /Fields or /Kids (a loop, or a field listed twice)
 * is cut from the list that leads to it again, a field left without
 * kids and without a type up its tree is cut too, and each field's
 * /Parent names the field that lists it (the root fields have none). The walk is
 * iterative; a tree deeper than MAX_FIELD_TREE_DEPTH is refused with a
 * `PdfEngineError`. Answers whether anything changed.
 */
export function repairFieldTree(pdfDoc: PDFDocument, lib: PageTreeLibrary): boolean {
  const { context } = pdfDoc;
  const catalog = pdfDoc.catalog as unknown as PDFDict;
  const acroFormKey = lib.PDFName.of("AcroForm");
  const fieldsKey = lib.PDFName.of("Fields");
  const kidsKey = lib.PDFName.of("Kids");
  const parentKey = lib.PDFName.of("Parent");
  const acroFormValue = catalog.get(acroFormKey);
  if (acroFormValue === undefined) return false;
  const acroForm = context.lookup(acroFormValue);
  if (!(acroForm instanceof lib.PDFDict)) {
    catalog.delete(acroFormKey);
    return true;
  }
  const fieldsValue = acroForm.get(fieldsKey);
  if (fieldsValue === undefined) return false;
  if (!(context.lookup(fieldsValue) instanceof lib.PDFArray)) {
    acroForm.delete(fieldsKey);
    return true;
  }
  type ListArray = { size(): number; get(index: number): PDFObject; remove(index: number): void };
  let changed = false;
  const visited = new Set<PDFObject>();
  const typeKey = lib.PDFName.of("FT");
  const stack: Array<{ list: ListArray; parentRef: PDFRef | undefined; depth: number; typed: boolean }> = [
    { list: context.lookup(fieldsValue) as unknown as ListArray, parentRef: undefined, depth: 0, typed: false },
  ];
  const met: Array<{ field: PDFDict; list: ListArray; typed: boolean }> = [];
  while (stack.length > 0) {
    const { list, parentRef, depth, typed: parentTyped } = stack.pop()!;
    if (depth > MAX_FIELD_TREE_DEPTH) throw new PdfEngineError(DEEP_FIELD_TREE_MESSAGE);
    for (let index = list.size() - 1; index >= 0; index -= 1) {
      const kid = list.get(index);
      const field = context.lookup(kid);
      if (!(field instanceof lib.PDFDict)) continue;
      if (visited.has(field)) {
        list.remove(index);
        changed = true;
        continue;
      }
      visited.add(field);
      if (field.get(parentKey) !== parentRef) {
        if (parentRef) field.set(parentKey, parentRef);
        else field.delete(parentKey);
        changed = true;
      }
      const typed = parentTyped || field.get(typeKey) !== undefined;
      const kids = field.get(kidsKey);
      const kidList = kids === undefined ? undefined : context.lookup(kids);
      if (kids !== undefined && !(kidList instanceof lib.PDFArray)) {
        field.delete(kidsKey);
        changed = true;
      }
      met.push({ field, list, typed });
      if (!(kidList instanceof lib.PDFArray)) continue;
      const fieldRef = kid instanceof lib.PDFRef ? kid : context.register(field);
      if (fieldRef !== kid) list.remove(index);
      if (fieldRef !== kid)
        (list as unknown as { insert(at: number, object: PDFObject): void }).insert(index, fieldRef);
      stack.push({ list: kidList as unknown as ListArray, parentRef: fieldRef, depth: depth + 1, typed });
    }
  }
  // A field without kids and without a type anywhere up its tree is no
  // field a reader shows, and the library cannot read it; kids go first,
  // so a parent they leave empty goes too.
  for (let at = met.length - 1; at >= 0; at -= 1) {
    const { field, list, typed } = met[at];
    const kids = context.lookup(field.get(kidsKey));
    if (typed || (kids instanceof lib.PDFArray && (kids as unknown as ListArray).size() > 0)) continue;
    for (let index = list.size() - 1; index >= 0; index -= 1) {
      if (context.lookup(list.get(index)) === field) list.remove(index);
    }
    changed = true;
  }
  return changed;
}

/**
 * Every repair a loaded document gets before any engine or export walks
 * it: the page tree (repairPageTree), then the form's field tree
 * (repairFieldTree). Answers whether anything changed.
 */
export function repairLoadedDocument(pdfDoc: PDFDocument, lib: PageTreeLibrary): boolean {
  const pages = repairPageTree(pdfDoc, lib);
  return repairFieldTree(pdfDoc, lib) || pages;
}

/** The classes `repairPageTree` needs, taken from a namespace of the PDF library (the page's `PDFLib`). */
export function pageTreeLibraryOf(namespace: Record<string, unknown>): PageTreeLibrary {
  const { PDFArray, PDFDict, PDFName, PDFNumber, PDFPageLeaf, PDFPageTree, PDFRef, PDFStream } = namespace;
  return {
    PDFArray,
    PDFDict,
    PDFName,
    PDFNumber,
    PDFPageLeaf,
    PDFPageTree,
    PDFRef,
    PDFStream,
  } as unknown as PageTreeLibrary;
}
