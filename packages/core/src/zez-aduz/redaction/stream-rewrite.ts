// Putting redacted content in place. A page stream's new text becomes a new
// object that only this page's /Contents points at (another page may draw
// the same stream or the same /Contents array); a form's new text becomes a
// clone under a new name, drawn by the one Do that needed it; and the black
// boxes are painted over the page in a clean graphics state.

import { PdfEngineError } from "../contracts/engine-error";
import { buildFlateContentStream, buildReplacementFlateStream } from "../edit/content-stream-splice";
import {
  PDFArray,
  PDFDict as PDFDictClass,
  PDFName,
  PDFRef,
  type PDFDict,
  type PDFDocument,
} from "../streams/pdf-library";
import type { PdfRect } from "./coverage";
import type { RedactionStreamPlan } from "./page-stream-plans";

const METADATA = PDFName.of("Metadata");

export const FORM_IN_PLACE_MESSAGE = "zez-aduz redaction must clone Form XObjects instead of replacing them in place.";
export const LOST_INVOCATION_MESSAGE = "zez-aduz redaction lost the Form XObject invocation for a rewritten form.";
export const REBIND_FAILURE_MESSAGE =
  "zez-aduz redaction could not rebind a rewritten Form XObject to its page content stream.";

const CONTENTS = PDFName.of("Contents");
const RESOURCES = PDFName.of("Resources");
const XOBJECT = PDFName.of("XObject");
const NAME_END = "(?=[\\s/\\[\\]<>(){}%]|$)";
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/gu, "\\$&");

// Whether the content `source` names `/name` anywhere (a name written with
// "#" escapes counts as named, so it is kept).
function namesInSource(source: string, name: string): boolean {
  return source.includes("#") || new RegExp(`/${escapeRegExp(name)}${NAME_END}`, "u").test(source);
}

/**
 * Gives a form's clone resources of its own when the form's own XObject
 * dictionary got replacements during this call: the clone lists the new
 * names and not the old ones it no longer draws (those hold what was
 * removed), and the original's dictionary drops the new names, which only
 * the clone draws. A form without resources of its own is left as it is.
 */
function ownResourcesForClone(
  pdfDoc: PDFDocument,
  clone: PDFDict,
  source: string,
  replacedNames: readonly ReplacedName[],
): void {
  const resources = clone.lookup(RESOURCES);
  if (!(resources instanceof PDFDictClass)) return;
  const xObjects = resources.lookup(XOBJECT);
  if (!(xObjects instanceof PDFDictClass)) return;
  const replaced = replacedNames.filter((entry) => entry.xObjectDict === xObjects && entry.newName !== undefined);
  if (replaced.length === 0) return;
  const ownXObjects = xObjects.clone(pdfDoc.context);
  for (const { name, newName } of replaced) {
    if (!namesInSource(source, name)) ownXObjects.delete(PDFName.of(name));
    xObjects.delete(PDFName.of(newName!));
  }
  const ownResources = resources.clone(pdfDoc.context);
  ownResources.set(XOBJECT, ownXObjects);
  clone.set(RESOURCES, ownResources);
}
// New names take a decimal suffix of up to ten digits.
const NAME_SUFFIX_RANGE = 10 ** 10;

/** A replaced XObject name: the dictionary that held it, the old name and the name of its replacement. */
export interface ReplacedName {
  xObjectDict: PDFDict;
  name: string;
  newName?: string;
}

/** The old name, "-" and a random number, drawn again until the dictionary does not hold it. */
export function uniqueKey(xObjectDict: PDFDict, oldName: string, random: () => number = Math.random): string {
  const base = oldName.startsWith("/") ? oldName.slice(1) : oldName;
  for (;;) {
    const candidate = `${base}-${Math.floor(random() * NAME_SUFFIX_RANGE)}`;
    if (!xObjectDict.has(PDFName.of(candidate))) return candidate;
  }
}

/**
 * The page's /Contents array as an array of this page alone: an array
 * reached through a reference may be drawn by other pages too, so it is
 * copied into the page dictionary.
 */
function ownContentsArray(pageNode: PDFDict): PDFArray | undefined {
  const raw = pageNode.get(CONTENTS);
  const contents = pageNode.lookup(CONTENTS);
  if (!(contents instanceof PDFArray)) return undefined;
  if (!(raw instanceof PDFRef)) return contents;
  const copy = contents.clone();
  pageNode.set(CONTENTS, copy);
  return copy;
}

/**
 * Writes a page stream's new text as a new registered Flate stream and
 * points this page's /Contents (its slot of the array, or the entry) at it.
 * The old object is left to whatever else draws it, and to pruning.
 */
export function replacePageContentStream(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  streamPlan: RedactionStreamPlan,
  nextSource: string,
): void {
  const { entry } = streamPlan;
  if (entry.parentDoInvocation || entry.container.kind === "xobject") throw new PdfEngineError(FORM_IN_PLACE_MESSAGE);
  const ref = pdfDoc.context.register(buildReplacementFlateStream(pdfDoc.context, entry.stream.dict, nextSource));
  if (entry.container.kind === "array") {
    const array = ownContentsArray(pageNode);
    if (!array || entry.streamIndex >= array.size()) throw new PdfEngineError(REBIND_FAILURE_MESSAGE);
    array.set(entry.streamIndex, ref);
  } else {
    pageNode.set(CONTENTS, ref);
  }
}

/**
 * Clones a rewritten form: a new Flate stream with the old dictionary's
 * entries (encoding entries and /Metadata dropped), entered in the same XObject
 * dictionary under a new name, and the invoking Do of the parent plan
 * replaced by its own text naming the clone. A clone whose own XObject
 * dictionary got replacements lists only what it draws (see
 * ownResourcesForClone). Fails when the invocation is
 * lost, or its Do is not there, has no name, or is already changed.
 */
export function cloneFormXObjectForRedaction(
  pdfDoc: PDFDocument,
  streamPlans: readonly RedactionStreamPlan[],
  streamPlan: RedactionStreamPlan,
  nextSource: string,
  replacedNames: ReplacedName[],
): void {
  const invocation = streamPlan.entry.parentDoInvocation;
  if (!invocation) throw new PdfEngineError(LOST_INVOCATION_MESSAGE);
  const parent = streamPlans[invocation.parentStreamPlanIndex];
  const doOperation = parent?.operations[invocation.operationIndex];
  const nameOperand = doOperation?.operands[doOperation.operands.length - 1];
  if (
    !parent ||
    doOperation?.operator !== "Do" ||
    nameOperand?.kind !== "name" ||
    parent.operationIndexesToRemove.has(invocation.operationIndex) ||
    parent.operationReplacements.has(invocation.operationIndex)
  ) {
    throw new PdfEngineError(REBIND_FAILURE_MESSAGE);
  }
  const { xObjectDict } = invocation;
  const name = uniqueKey(xObjectDict, invocation.name);
  const clone = buildReplacementFlateStream(pdfDoc.context, streamPlan.entry.stream.dict, nextSource);
  // The old form's XMP may quote the text the clone no longer holds.
  clone.dict.delete(METADATA);
  ownResourcesForClone(pdfDoc, clone.dict, nextSource, replacedNames);
  const ref = pdfDoc.context.register(clone);
  xObjectDict.set(PDFName.of(name), ref);
  replacedNames.push({ xObjectDict, name: invocation.name, newName: name });
  const doSource = parent.decodedSource.slice(doOperation.start, doOperation.end);
  parent.operationReplacements.set(
    invocation.operationIndex,
    doSource.slice(0, nameOperand.start - doOperation.start) +
      `/${name}` +
      doSource.slice(nameOperand.end - doOperation.start),
  );
}

/** A number as an integer when integral, else rounded to six decimals in its shortest form. */
export function formatOverlayNumber(value: number): string {
  if (Number.isInteger(value)) return String(value);
  const rounded = Number(value.toFixed(6));
  return Object.is(rounded, -0) ? "0" : String(rounded);
}

/**
 * Wraps the page's content in q ... Q and paints the target rectangles in
 * black after it: /Contents becomes [q-stream, existing streams..., overlay].
 * The overlay first closes every q the content left open (an unbalanced
 * content would otherwise keep its transform and clip for the boxes).
 */
export function wrapPageContentsWithOverlay(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  targetRects: readonly PdfRect[],
  unclosedSaves = 0,
): void {
  const { context } = pdfDoc;
  const raw = pageNode.get(CONTENTS);
  const contents = pageNode.lookup(CONTENTS);
  const existing = contents instanceof PDFArray ? contents.asArray() : raw ? [raw] : [];
  const lines = ["", ...Array.from({ length: unclosedSaves + 1 }, () => "Q"), "q", "0 0 0 rg"];
  for (const rect of targetRects) {
    const values = [rect.left, rect.bottom, rect.right - rect.left, rect.top - rect.bottom].map(formatOverlayNumber);
    lines.push(`${values.join(" ")} re`, "f");
  }
  lines.push("Q", "");
  const opening = context.register(buildFlateContentStream(context, "q\n"));
  const overlay = context.register(buildFlateContentStream(context, lines.join("\n")));
  pageNode.set(CONTENTS, context.obj([opening, ...existing, overlay]));
}
