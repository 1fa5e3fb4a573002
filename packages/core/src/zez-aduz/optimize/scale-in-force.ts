// Whether anything in force when a stream's paths are drawn may enlarge
// them. Rounding a coordinate to two places moves it by up to 0.005 units;
// under a matrix that scales by 500 that is 2.5 points, so path rounding is
// allowed only where every matrix in force keeps |a|, |b|, |c| and |d| at
// most 1. Anything this module cannot account for counts as enlarging.

import { type ContentStreamOperationList, parseContentStreamOperationList } from "../operations/operation-list";
import type { ContentStreamOperation } from "../operations/operations";
import { operatorCodeAt } from "../syntax/operators";
import { KIND_NUMBER } from "../syntax/token-store";
import { resolveInheritedResources } from "../document/pdf-document";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";
import { pageContentsItems } from "./content-stream-refs";

const MATRIX_OPERATOR = "cm";
const MATRIX_SIZE = 6;
// a, b, c and d of a matrix [a b c d e f]; e and f only translate.
const LINEAR_PART = 4;
// Forms drawn from forms drawn from forms: deeper chains are not followed.
const MAX_FORM_NESTING = 8;
const APPEARANCE_STATES = ["N", "R", "D"];
const UNIT_SCALE_TOLERANCE = 1e-9;

const key = (ref: PDFRef) => `${ref.objectNumber} ${ref.generationNumber}`;

/** True for six finite numbers whose linear part has no entry above 1 in magnitude. */
export function matrixKeepsScale(values: readonly number[]): boolean {
  return (
    values.length === MATRIX_SIZE &&
    values.every(Number.isFinite) &&
    values.slice(0, LINEAR_PART).every((value) => Math.abs(value) <= 1)
  );
}

function numbersOf(array: PDFArray): number[] {
  return array.asArray().map((_, index) => {
    const entry = array.lookup(index);
    return entry instanceof PDFNumber ? entry.asNumber() : Number.NaN;
  });
}

/** True when a /Matrix entry keeps scale; absent means identity, anything but six numbers does not. */
export function pdfMatrixKeepsScale(matrix: PDFObject | undefined): boolean {
  if (matrix === undefined) return true;
  return matrix instanceof PDFArray && matrixKeepsScale(numbersOf(matrix));
}

/** True when no `cm` of the operations enlarges; a `cm` without exactly six numbers counts as enlarging. */
export function matrixOperationsKeepScale(operations: readonly ContentStreamOperation[]): boolean {
  return operations.every(
    (operation) =>
      operation.operator !== MATRIX_OPERATOR ||
      matrixKeepsScale(
        operation.operands.map((operand) =>
          operand.kind === "number" && typeof operand.value === "number" ? operand.value : Number.NaN,
        ),
      ),
  );
}

const MATRIX_OPERATOR_CODE = operatorCodeAt(MATRIX_OPERATOR, 0, MATRIX_OPERATOR.length);

/** `matrixOperationsKeepScale` read from the token store: no record is made for any operation. */
export function operationListKeepsScale(list: ContentStreamOperationList): boolean {
  const { tokens } = list;
  const values: number[] = [];
  for (let index = 0; index < list.count; index += 1) {
    if (list.operatorCodeOf(index) !== MATRIX_OPERATOR_CODE) continue;
    values.length = 0;
    const first = list.firstOperandOf(index);
    const last = list.operatorTokenOf(index);
    for (let token = first; token < last; token += 1) {
      values.push(tokens.kindCodeOf(token) === KIND_NUMBER ? tokens.numberOf(token) : Number.NaN);
    }
    if (!matrixKeepsScale(values)) return false;
  }
  return true;
}

function streamKeepsScale(stream: PDFStream): boolean {
  try {
    return operationListKeepsScale(parseContentStreamOperationList(decodePdfStreamBytes(stream)));
  } catch {
    return false;
  }
}

function userUnitKeepsScale(pageNode: PDFDict): boolean {
  const unit = pageNode.lookup(PDFName.of("UserUnit"));
  return unit === undefined || (unit instanceof PDFNumber && unit.asNumber() <= 1);
}

/**
 * True when, on every page listed, nothing outside `streams` may enlarge
 * what they draw: the page's /UserUnit is at most 1 and no other stream of
 * its Contents (a `cm` there stays in force in later streams) has an
 * enlarging `cm`. A stream that cannot be decoded counts as enlarging.
 */
export function pageContextKeepsScale(
  pdfDoc: PDFDocument,
  pageIndexes: readonly number[],
  streams: readonly PDFObject[] = [],
): boolean {
  const pages = pdfDoc.getPages();
  return pageIndexes.every((index) => {
    const node = pages[index]?.node;
    if (!node || !userUnitKeepsScale(node)) return false;
    return pageContentsItems(pdfDoc, node).items.every((item) => {
      const other = item instanceof PDFRef ? pdfDoc.context.lookup(item) : item;
      if (other !== undefined && streams.includes(other)) return true;
      return other instanceof PDFStream ? streamKeepsScale(other) : true;
    });
  });
}

type Drawer =
  | { kind: "page"; pageIndex: number }
  | { kind: "form"; ref: PDFRef }
  | { kind: "appearance"; annotation: PDFDict; pageIndex: number }
  | { kind: "unknown" };

/** Who may draw each object: the owners of the XObject dictionaries and annotation appearances that name it. */
interface DrawerIndex {
  /** References counted anywhere in the document's objects. */
  occurrences: Map<string, number>;
  /** References counted in the places listed in `drawers`. */
  accounted: Map<string, number>;
  drawers: Map<string, Drawer[]>;
}

function countReferences(pdfDoc: PDFDocument): Map<string, number> {
  const counts = new Map<string, number>();
  for (const [, object] of pdfDoc.context.enumerateIndirectObjects()) {
    const pending: PDFObject[] = [object];
    while (pending.length > 0) {
      const value = pending.pop();
      if (value instanceof PDFRef) counts.set(key(value), (counts.get(key(value)) ?? 0) + 1);
      else if (value instanceof PDFStream) pending.push(value.dict);
      // One push per element: arrays such as /Kids or /Widths can be too long to spread.
      else if (value instanceof PDFDict) for (const child of value.values()) pending.push(child);
      else if (value instanceof PDFArray) for (const child of value.asArray()) pending.push(child);
    }
  }
  return counts;
}

function buildDrawerIndex(pdfDoc: PDFDocument): DrawerIndex {
  const index: DrawerIndex = { occurrences: countReferences(pdfDoc), accounted: new Map(), drawers: new Map() };
  const ownersByDict = new Map<PDFDict, Drawer[]>();
  const own = (resources: PDFObject | undefined, drawer: Drawer) => {
    const xObjects = resources instanceof PDFDict ? resources.lookup(PDFName.of("XObject")) : undefined;
    if (!(xObjects instanceof PDFDict)) return;
    ownersByDict.set(xObjects, [...(ownersByDict.get(xObjects) ?? []), drawer]);
  };
  const pages = pdfDoc.getPages();
  pages.forEach((page, pageIndex) => own(resolveInheritedResources(pdfDoc, page.node), { kind: "page", pageIndex }));
  const pageNodes = new Set<PDFObject>(pages.map((page) => page.node));
  for (const [ref, object] of pdfDoc.context.enumerateIndirectObjects()) {
    const dict = object instanceof PDFStream ? object.dict : object;
    if (!(dict instanceof PDFDict) || pageNodes.has(dict)) continue;
    if (dict.lookup(PDFName.of("Type")) === PDFName.of("Pages")) continue;
    const isForm = object instanceof PDFStream && dict.lookup(PDFName.of("Subtype")) === PDFName.of("Form");
    own(dict.lookup(PDFName.of("Resources")), isForm ? { kind: "form", ref } : { kind: "unknown" });
  }
  const account = (ref: PDFObject | undefined, drawers: readonly Drawer[]) => {
    if (!(ref instanceof PDFRef)) return;
    index.accounted.set(key(ref), (index.accounted.get(key(ref)) ?? 0) + 1);
    index.drawers.set(key(ref), [...(index.drawers.get(key(ref)) ?? []), ...drawers]);
  };
  // An XObject dictionary no page or form uses draws nothing we can vouch for.
  for (const [xObjects, owners] of ownersByDict) for (const value of xObjects.values()) account(value, owners);
  const annotations = new Set<PDFDict>();
  pages.forEach((page, pageIndex) => {
    const annots = page.node.lookup(PDFName.of("Annots"));
    if (!(annots instanceof PDFArray)) return;
    for (let slot = 0; slot < annots.size(); slot += 1) {
      const annotation = annots.lookup(slot);
      if (!(annotation instanceof PDFDict) || annotations.has(annotation)) continue;
      annotations.add(annotation);
      const appearances = annotation.lookup(PDFName.of("AP"));
      if (!(appearances instanceof PDFDict)) continue;
      const drawer: Drawer = { kind: "appearance", annotation, pageIndex };
      for (const state of APPEARANCE_STATES) {
        const entry = appearances.get(PDFName.of(state));
        const resolved = entry instanceof PDFRef ? pdfDoc.context.lookup(entry) : entry;
        if (resolved instanceof PDFDict && !(resolved instanceof PDFStream)) {
          for (const value of resolved.values()) account(value, [drawer]);
        } else {
          account(entry, [drawer]);
        }
      }
    }
  });
  return index;
}

/** The bounding box of a form's /BBox under its /Matrix: [width, height], or null when unreadable. */
function transformedBoxSize(form: PDFStream): [number, number] | null {
  const box = form.dict.lookup(PDFName.of("BBox"));
  const matrixEntry = form.dict.lookup(PDFName.of("Matrix"));
  const [a, b, c, d] = matrixEntry instanceof PDFArray ? numbersOf(matrixEntry) : [1, 0, 0, 1];
  if (!(box instanceof PDFArray) || ![a, b, c, d].every(Number.isFinite)) return null;
  const [x1, y1, x2, y2] = numbersOf(box);
  if (![x1, y1, x2, y2].every(Number.isFinite)) return null;
  const xs = [
    [x1, y1],
    [x2, y1],
    [x1, y2],
    [x2, y2],
  ].map(([x, y]) => a * x + c * y);
  const ys = [
    [x1, y1],
    [x2, y1],
    [x1, y2],
    [x2, y2],
  ].map(([x, y]) => b * x + d * y);
  return [Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys)];
}

/** True when an annotation's Rect is no larger than its appearance's box, so the fit does not enlarge. */
function appearanceFitKeepsScale(annotation: PDFDict, form: PDFStream): boolean {
  const rect = annotation.lookup(PDFName.of("Rect"));
  const size = transformedBoxSize(form);
  if (!(rect instanceof PDFArray) || !size || size[0] <= 0 || size[1] <= 0) return false;
  const [x1, y1, x2, y2] = numbersOf(rect);
  const width = Math.abs(x2 - x1);
  const height = Math.abs(y2 - y1);
  if (!Number.isFinite(width) || !Number.isFinite(height)) return false;
  return width <= size[0] * (1 + UNIT_SCALE_TOLERANCE) && height <= size[1] * (1 + UNIT_SCALE_TOLERANCE);
}

function drawnWithoutEnlargement(pdfDoc: PDFDocument, index: DrawerIndex, ref: PDFRef, visiting: Set<string>): boolean {
  const id = key(ref);
  if (visiting.has(id) || visiting.size >= MAX_FORM_NESTING) return false;
  if ((index.occurrences.get(id) ?? 0) !== (index.accounted.get(id) ?? 0)) return false;
  const form = pdfDoc.context.lookup(ref);
  if (!(form instanceof PDFStream)) return false;
  visiting.add(id);
  try {
    return (index.drawers.get(id) ?? []).every((drawer) => {
      switch (drawer.kind) {
        case "page":
          return pageContextKeepsScale(pdfDoc, [drawer.pageIndex]);
        case "appearance":
          return (
            appearanceFitKeepsScale(drawer.annotation, form) &&
            userUnitKeepsScale(pdfDoc.getPages()[drawer.pageIndex].node)
          );
        case "form": {
          const parent = pdfDoc.context.lookup(drawer.ref);
          return (
            parent instanceof PDFStream &&
            pdfMatrixKeepsScale(parent.dict.lookup(PDFName.of("Matrix"))) &&
            streamKeepsScale(parent) &&
            drawnWithoutEnlargement(pdfDoc, index, drawer.ref, visiting)
          );
        }
        default:
          return false;
      }
    });
  } finally {
    visiting.delete(id);
  }
}

/**
 * True when every place that draws the form does so without enlarging it:
 * each page whose resources name it (its /UserUnit and every `cm` of its
 * Contents), each form that names it (its /Matrix, its `cm`s and, in turn,
 * its own drawers, up to 8 deep, no cycle), and each annotation whose
 * appearance it is (the fit of /BBox onto /Rect). A form named anywhere
 * else (a pattern's or a font's resources, a soft mask, an annotation on
 * no page) answers false. The form's own /Matrix and `cm`s are not judged
 * here.
 */
export function formContextKeepsScale(pdfDoc: PDFDocument, ref: PDFRef): boolean {
  return drawnWithoutEnlargement(pdfDoc, buildDrawerIndex(pdfDoc), ref, new Set());
}
