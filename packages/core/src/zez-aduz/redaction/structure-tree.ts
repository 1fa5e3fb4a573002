// The logical structure tree as redaction reads and trims it. Structure
// elements point at content in three ways: a marked-content id (a number
// kid, or a marked-content reference /MCR with /MCID, and /Stm naming the
// form or other stream that holds it), an object reference (/OBJR /Obj),
// and the parent tree, which maps a page's or form's /StructParents and
// an id back to the element. Redaction strips the printed text of the
// elements around removed glyphs, and cuts the kids that would keep
// removed objects alive in the saved file.

import { MARKED_CONTENT_TEXT_KEYS } from "../edit/marked-content";
import type { MarkedContentContext } from "../edit/marked-content-plan";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRef,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";

const STRUCT_TREE_ROOT = PDFName.of("StructTreeRoot");
const PARENT_TREE = PDFName.of("ParentTree");
const STRUCT_PARENTS = PDFName.of("StructParents");
const KIDS = PDFName.of("K");
const PAGE = PDFName.of("Pg");
const MCID = PDFName.of("MCID");
const STREAM = PDFName.of("Stm");
const STREAM_OWNER = PDFName.of("StmOwn");
const OBJECT = PDFName.of("Obj");
const PARENT = PDFName.of("P");
const NUMS = PDFName.of("Nums");
const TREE_KIDS = PDFName.of("Kids");
const LIMITS = PDFName.of("Limits");
// The tree is walked over at most this many elements, parent chains and
// number trees followed at most this deep.
const MAX_STRUCTURE_NODES = 200_000;
const MAX_STRUCTURE_DEPTH = 256;
const MAX_NUMBER_TREE_DEPTH = 32;

function resolve(pdfDoc: PDFDocument, value: PDFObject | undefined): PDFObject | undefined {
  return value instanceof PDFRef ? pdfDoc.context.lookup(value) : value;
}

/** One element met by the walk. */
export interface StructureVisit {
  element: PDFDict;
  /** The kids as written (references not resolved). */
  kids: readonly PDFObject[];
  /** The element's /Pg, or the nearest ancestor's. */
  page: PDFObject | undefined;
}

/**
 * Visits every element under the catalog's /StructTreeRoot, each once, at
 * most 200,000. `visit` answers the indexes of kids to cut from the
 * element's /K (a single kid is cut by deleting /K); the kids left that are
 * elements are visited in turn.
 */
export function walkStructureTree(pdfDoc: PDFDocument, visit: (entry: StructureVisit) => readonly number[]): void {
  const root = pdfDoc.catalog.lookup(STRUCT_TREE_ROOT);
  if (!(root instanceof PDFDict)) return;
  const seen = new Set<PDFDict>();
  const stack: { element: PDFDict; page: PDFObject | undefined }[] = [{ element: root, page: undefined }];
  while (stack.length > 0 && seen.size < MAX_STRUCTURE_NODES) {
    const { element, page: inherited } = stack.pop() as { element: PDFDict; page: PDFObject | undefined };
    if (seen.has(element)) continue;
    seen.add(element);
    const page = element.get(PAGE) ?? inherited;
    const raw = element.get(KIDS);
    const resolved = resolve(pdfDoc, raw);
    const array = resolved instanceof PDFArray ? resolved : undefined;
    const kids = array ? array.asArray() : raw === undefined ? [] : [raw];
    const cut = new Set(visit({ element, kids, page }));
    if (array) for (const index of [...cut].sort((left, right) => right - left)) array.remove(index);
    else if (cut.size > 0) element.delete(KIDS);
    kids.forEach((kid, index) => {
      const child = resolve(pdfDoc, kid);
      if (!cut.has(index) && child instanceof PDFDict && !child.has(MCID) && !child.has(OBJECT)) {
        stack.push({ element: child, page });
      }
    });
  }
}

/** The value of `key` in a number tree, following /Kids by their /Limits; undefined when absent. */
function lookupNumberTree(pdfDoc: PDFDocument, tree: PDFObject | undefined, key: number): PDFObject | undefined {
  let node = resolve(pdfDoc, tree);
  for (let depth = 0; depth < MAX_NUMBER_TREE_DEPTH && node instanceof PDFDict; depth += 1) {
    const nums = node.lookup(NUMS);
    if (nums instanceof PDFArray) {
      for (let index = 0; index + 1 < nums.size(); index += 2) {
        const entry = nums.get(index);
        if (entry instanceof PDFNumber && entry.asNumber() === key) return nums.get(index + 1);
      }
      return undefined;
    }
    const kids = node.lookup(TREE_KIDS);
    if (!(kids instanceof PDFArray)) return undefined;
    node = kids
      .asArray()
      .map((kid) => resolve(pdfDoc, kid))
      .find((kid) => {
        const limits = kid instanceof PDFDict ? kid.lookup(LIMITS) : undefined;
        const [low, high] = limits instanceof PDFArray ? [limits.get(0), limits.get(1)] : [];
        return low instanceof PDFNumber && high instanceof PDFNumber && low.asNumber() <= key && key <= high.asNumber();
      });
  }
  return undefined;
}

/** The elements the parent tree gives for `ids` under a /StructParents key. */
function parentTreeElements(
  pdfDoc: PDFDocument,
  structParents: PDFObject | undefined,
  ids: ReadonlySet<number>,
): PDFDict[] {
  const root = pdfDoc.catalog.lookup(STRUCT_TREE_ROOT);
  const key = resolve(pdfDoc, structParents);
  if (!(root instanceof PDFDict) || !(key instanceof PDFNumber)) return [];
  const list = resolve(pdfDoc, lookupNumberTree(pdfDoc, root.get(PARENT_TREE), key.asNumber()));
  if (!(list instanceof PDFArray)) return [];
  return [...ids]
    .map((id) => resolve(pdfDoc, list.get(id)))
    .filter((element): element is PDFDict => element instanceof PDFDict);
}

/** The context a kid's marked-content id belongs to: the page it names, or the stream /Stm names. */
function kidMarkedContent(
  pdfDoc: PDFDocument,
  kid: PDFObject,
  inheritedPage: PDFObject | undefined,
): { id: number; page?: PDFObject; stream?: PDFObject } | undefined {
  if (kid instanceof PDFNumber) return { id: kid.asNumber(), page: inheritedPage };
  const dict = resolve(pdfDoc, kid);
  const id = dict instanceof PDFDict ? dict.get(MCID) : undefined;
  if (!(dict instanceof PDFDict) || !(id instanceof PDFNumber)) return undefined;
  const stream = dict.get(STREAM);
  return stream ? { id: id.asNumber(), stream } : { id: id.asNumber(), page: dict.get(PAGE) ?? inheritedPage };
}

function stripText(element: PDFDict): void {
  for (const key of MARKED_CONTENT_TEXT_KEYS) element.delete(PDFName.of(key));
}

/** The marked content around removed glyphs on one page: the page and its contexts' ids. */
export interface PageMarkedContent {
  pageNode: PDFDict;
  pageRef: PDFRef | undefined;
  contexts: readonly MarkedContentContext[];
}

function addIds(map: Map<PDFRef, Set<number>>, ref: PDFRef, ids: ReadonlySet<number>): void {
  const known = map.get(ref) ?? new Set<number>();
  for (const id of ids) known.add(id);
  map.set(ref, known);
}

/**
 * Deletes /ActualText, /Alt and /E from every structure element that holds
 * one of the pages' marked-content ids (found in the tree, and through the
 * parent tree by the page's or the form's /StructParents), and from each of
 * its ancestors: their text covers the removed glyphs too. Page-context ids
 * match kids of that page (by /Pg, or an ancestor's); form-context ids
 * match references whose /Stm is the form. One walk of the tree serves
 * every page.
 */
export function stripStructureTextOfPages(pdfDoc: PDFDocument, pages: readonly PageMarkedContent[]): void {
  if (!pages.some((page) => page.contexts.length > 0)) return;
  if (!(pdfDoc.catalog.lookup(STRUCT_TREE_ROOT) instanceof PDFDict)) return;
  const matched = new Set<PDFDict>();
  const pageIds = new Map<PDFRef, Set<number>>();
  const formIds = new Map<PDFRef, Set<number>>();
  for (const { pageNode, pageRef, contexts } of pages) {
    for (const { form, ids } of contexts) {
      const owner = form ? form.stream.dict : pageNode;
      for (const element of parentTreeElements(pdfDoc, owner.get(STRUCT_PARENTS), ids)) matched.add(element);
      if (form?.ref) addIds(formIds, form.ref, ids);
      else if (!form && pageRef) addIds(pageIds, pageRef, ids);
    }
  }
  walkStructureTree(pdfDoc, ({ element, kids, page }) => {
    const holds = kids.some((kid) => {
      const marked = kidMarkedContent(pdfDoc, kid, page);
      const owner = marked?.stream ?? marked?.page;
      if (!marked || !(owner instanceof PDFRef)) return false;
      return (marked.stream ? formIds : pageIds).get(owner)?.has(marked.id) === true;
    });
    if (holds) matched.add(element);
    return [];
  });
  for (const element of matched) {
    let current: PDFObject | undefined = element;
    for (let depth = 0; depth < MAX_STRUCTURE_DEPTH && current instanceof PDFDict; depth += 1) {
      stripText(current);
      current = resolve(pdfDoc, current.get(PARENT));
    }
  }
}

const OBJECT_REFERENCE_KEYS: ReadonlySet<string> = new Set(["Type", "Pg", "Obj"]);
const OBJECT_LINK: ReadonlySet<PDFName> = new Set([OBJECT]);
const STREAM_LINKS: ReadonlySet<PDFName> = new Set([STREAM, STREAM_OWNER]);

/**
 * The entries of a dictionary that are structure links, when it is one: an
 * object reference's /Obj (a dictionary of no more than /Type, /Pg and
 * /Obj), a marked-content reference's /Stm and /StmOwn.
 */
export function structureLinkEntries(dict: PDFDict): ReadonlySet<PDFName> | undefined {
  if (dict.has(MCID)) return dict.has(STREAM) || dict.has(STREAM_OWNER) ? STREAM_LINKS : undefined;
  if (!dict.has(OBJECT)) return undefined;
  return dict.keys().every((key) => OBJECT_REFERENCE_KEYS.has(key.decodeText())) ? OBJECT_LINK : undefined;
}

/** The objects a kid links to. */
function kidTargets(pdfDoc: PDFDocument, kid: PDFObject): PDFRef[] {
  const dict = resolve(pdfDoc, kid);
  const links = dict instanceof PDFDict ? structureLinkEntries(dict) : undefined;
  if (!links) return [];
  return [...links]
    .map((key) => (dict as PDFDict).get(key))
    .filter((target): target is PDFRef => target instanceof PDFRef);
}

/**
 * Cuts every kid whose /Obj, /Stm or /StmOwn is a removed object, or an
 * object that nothing but such links still reaches (a replaced stream, a
 * form no page draws any more, a removed annotation's appearance):
 * pruning then drops them. `reachableOutside` answers the references
 * reachable when the links are not followed; it is asked once, and only
 * when the tree has a link to an object not removed. Answers how many
 * kids were cut.
 */
export function cutStructureLinksToRemoved(
  pdfDoc: PDFDocument,
  removed: ReadonlySet<PDFRef>,
  reachableOutside: () => ReadonlySet<PDFRef>,
): number {
  let reachable: ReadonlySet<PDFRef> | undefined;
  let cutCount = 0;
  walkStructureTree(pdfDoc, ({ kids }) => {
    const cut = kids.flatMap((kid, index) => {
      const targets = kidTargets(pdfDoc, kid);
      if (targets.length === 0) return [];
      if (targets.some((target) => removed.has(target))) return [index];
      reachable ??= reachableOutside();
      return targets.some((target) => !(reachable as ReadonlySet<PDFRef>).has(target)) ? [index] : [];
    });
    cutCount += cut.length;
    return cut;
  });
  return cutCount;
}
