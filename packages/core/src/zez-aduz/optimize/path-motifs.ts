// Path-motif reuse: a filled shape drawn many times (a map symbol, a bullet,
// a hatch cell) is written once as a Form XObject, and each occurrence
// becomes a translated invocation of it.

import { latin1BytesToString, latin1StringToBytes } from "../syntax/latin1";
import { deflateAtLevel } from "../streams/flate-encoder";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRawStream,
  type PDFDocument,
  type PDFStream,
} from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import {
  collectPageContentStreamRefs,
  type PageContentStreamTarget,
  replacePageContentStreamTarget,
  resolvePageContentStreamTarget,
} from "./content-stream-refs";
import { collectReusablePathChunks, type ReusablePathChunk } from "./path-chunks";
import { addPageXObject, formatPdfOperandNumber, pickFreeXObjectName } from "./xobject-resources";

export const MIN_PATH_FORM_PROMOTION_OCCURRENCES = 100;
export const MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES = 2;
export const MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES = 50_000;
export const MIN_LARGE_PATH_FORM_PROMOTION_ESTIMATED_SAVINGS = 65_536;
export const LARGE_PATH_FORM_PROMOTION_BBOX_PADDING = 128;
export const PATH_FORM_PROMOTION_BBOX_PADDING = 8;
export const MIN_PATH_FORM_PROMOTION_ESTIMATED_SAVINGS = 2_048;
export const PATH_FORM_PROMOTION_OVERHEAD_BYTES = 256;
export const MAX_PATH_FORMS_PER_CALL = 8;
export const PATH_FORM_NAME_PREFIX = "Pfx__pdfNext";

// Invocations are measured with a name of this length, before names are picked.
const ESTIMATE_NAME_LENGTH = 15;
// The PDF library's default Flate level, for the streams this step makes.
const DEFAULT_FLATE_LEVEL = 6;
const MOTIF_LEVELS: ReadonlySet<string> = new Set(["high", "max"]);
const ENCODING_KEYS: readonly string[] = ["Length", "Filter", "DecodeParms"];

export interface PathFormPromotion {
  promotedFormCount: number;
  promotedOccurrenceCount: number;
}

interface Entry {
  number: number;
  target: PageContentStreamTarget;
  stream: PDFStream;
  text: string;
}
interface Occurrence {
  entry: Entry;
  chunk: ReusablePathChunk;
}
interface Group {
  signature: string;
  occurrences: Occurrence[];
  saving: number;
  large: boolean;
}

function invocation(name: string, x: number, y: number): string {
  return `q 1 0 0 1 ${formatPdfOperandNumber(x)} ${formatPdfOperandNumber(y)} cm /${name} Do Q`;
}

function pageIndexesOf(target: PageContentStreamTarget): number[] {
  return target.kind === "reference" ? target.pageIndexes : [target.pageIndex];
}

function collectEntries(pdfDoc: PDFDocument): Entry[] {
  const entries: Entry[] = [];
  collectPageContentStreamRefs(pdfDoc).forEach((target, number) => {
    const stream = resolvePageContentStreamTarget(pdfDoc, target);
    if (!stream || stream.dict.lookup(PDFName.of("Subtype")) === PDFName.of("Image")) return;
    entries.push({ number, target, stream, text: latin1BytesToString(decodePdfStreamBytes(stream)) });
  });
  return entries;
}

function buildGroups(entries: Entry[]): Group[] {
  const bySignature = new Map<string, Occurrence[]>();
  for (const entry of entries) {
    for (const chunk of collectReusablePathChunks(entry.text)) {
      const list = bySignature.get(chunk.signature);
      if (list) list.push({ entry, chunk });
      else bySignature.set(chunk.signature, [{ entry, chunk }]);
    }
  }
  const groups: Group[] = [];
  for (const [signature, occurrences] of bySignature) {
    const exemplar = occurrences[0].chunk;
    let sourceLength = 0;
    let invocationLength = 0;
    const estimateName = "x".repeat(ESTIMATE_NAME_LENGTH);
    for (const { chunk } of occurrences) {
      sourceLength += chunk.source.length;
      invocationLength += invocation(estimateName, chunk.originX, chunk.originY).length;
    }
    const saving = sourceLength - (invocationLength + exemplar.source.length + PATH_FORM_PROMOTION_OVERHEAD_BYTES);
    const large =
      occurrences.length >= MIN_LARGE_PATH_FORM_PROMOTION_OCCURRENCES &&
      exemplar.source.length >= MIN_LARGE_PATH_FORM_PROMOTION_SOURCE_BYTES &&
      saving >= MIN_LARGE_PATH_FORM_PROMOTION_ESTIMATED_SAVINGS &&
      occurrences.every(({ entry }) => entry === occurrences[0].entry);
    const counts =
      (occurrences.length >= MIN_PATH_FORM_PROMOTION_OCCURRENCES || large) &&
      (saving >= MIN_PATH_FORM_PROMOTION_ESTIMATED_SAVINGS || large);
    if (counts) groups.push({ signature, occurrences, saving, large });
  }
  return groups.sort(
    (left, right) =>
      right.saving - left.saving ||
      right.occurrences.length - left.occurrences.length ||
      right.occurrences[0].chunk.source.length - left.occurrences[0].chunk.source.length,
  );
}

function selectGroups(groups: Group[]): Group[] {
  const taken = new Map<Entry, { start: number; end: number }[]>();
  const selected: Group[] = [];
  for (const group of groups) {
    if (selected.length >= MAX_PATH_FORMS_PER_CALL) break;
    const overlaps = group.occurrences.some(({ entry, chunk }) =>
      (taken.get(entry) ?? []).some((span) => chunk.start < span.end && span.start < chunk.end),
    );
    if (overlaps) continue;
    selected.push(group);
    for (const { entry, chunk } of group.occurrences) {
      const spans = taken.get(entry) ?? [];
      spans.push({ start: chunk.start, end: chunk.end });
      taken.set(entry, spans);
    }
  }
  return selected;
}

function numberArray(pdfDoc: PDFDocument, values: number[]): PDFArray {
  const array = PDFArray.withContext(pdfDoc.context);
  for (const value of values) array.push(PDFNumber.of(Number(formatPdfOperandNumber(value))));
  return array;
}

function createForm(pdfDoc: PDFDocument, group: Group) {
  const exemplar = group.occurrences[0].chunk;
  const padding = group.large ? LARGE_PATH_FORM_PROMOTION_BBOX_PADDING : PATH_FORM_PROMOTION_BBOX_PADDING;
  const dict = PDFDict.withContext(pdfDoc.context);
  dict.set(PDFName.of("Type"), PDFName.of("XObject"));
  dict.set(PDFName.of("Subtype"), PDFName.of("Form"));
  dict.set(PDFName.of("FormType"), PDFNumber.of(1));
  // The box is read in the form's own space, before /Matrix applies (ISO
  // 32000-1, 8.10.1): it holds the exemplar's coordinates as written, so
  // the shape is not clipped away once the matrix moves it to the origin.
  dict.set(
    PDFName.of("BBox"),
    numberArray(pdfDoc, [
      exemplar.minX - padding,
      exemplar.minY - padding,
      exemplar.maxX + padding,
      exemplar.maxY + padding,
    ]),
  );
  dict.set(PDFName.of("Matrix"), numberArray(pdfDoc, [1, 0, 0, 1, -exemplar.originX, -exemplar.originY]));
  dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
  const data = deflateAtLevel(latin1StringToBytes(exemplar.source), DEFAULT_FLATE_LEVEL);
  return pdfDoc.context.register(PDFRawStream.of(dict, data));
}

function rewriteEntry(
  pdfDoc: PDFDocument,
  entry: Entry,
  replacements: { start: number; end: number; text: string }[],
): void {
  let text = entry.text;
  for (const { start, end, text: replacement } of [...replacements].sort((left, right) => right.start - left.start)) {
    text = text.slice(0, start) + replacement + text.slice(end);
  }
  const dict = PDFDict.withContext(pdfDoc.context);
  for (const [key, value] of entry.stream.dict.entries()) {
    if (!ENCODING_KEYS.includes(key.decodeText())) dict.set(key, value);
  }
  dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
  replacePageContentStreamTarget(
    pdfDoc,
    entry.target,
    PDFRawStream.of(dict, deflateAtLevel(latin1StringToBytes(text), DEFAULT_FLATE_LEVEL)),
  );
}

/**
 * Promotes repeated filled path shapes of the page content streams to Form
 * XObjects, at levels high and max (other levels answer zero counts). A
 * shape counts when drawn at least 100 times and saving at least 2,048
 * bytes by the estimate, or when it is a large shape (50,000 characters or
 * more, drawn at least twice in one stream, saving 65,536 or more). Up to 8
 * non-overlapping groups are taken, largest saving first; each becomes a
 * form named "Pfx__pdfNext<n>" in the resources of every page concerned,
 * and every occurrence becomes "q 1 0 0 1 x y cm /name Do Q". A stream
 * that fails to decode fails the call with the decoder's error.
 */
export function promoteRepeatedPathChunksToForms(pdfDoc: PDFDocument, level: string): PathFormPromotion {
  if (!MOTIF_LEVELS.has(level)) return { promotedFormCount: 0, promotedOccurrenceCount: 0 };
  const entries = collectEntries(pdfDoc);
  const selected = selectGroups(buildGroups(entries));
  const replacements = new Map<Entry, { start: number; end: number; text: string }[]>();
  let occurrenceCount = 0;
  for (const group of selected) {
    const pageIndexes = [...new Set(group.occurrences.flatMap(({ entry }) => pageIndexesOf(entry.target)))];
    const name = pickFreeXObjectName(pdfDoc, pageIndexes, PATH_FORM_NAME_PREFIX);
    const ref = createForm(pdfDoc, group);
    for (const pageIndex of pageIndexes) addPageXObject(pdfDoc, pageIndex, name, ref);
    for (const { entry, chunk } of group.occurrences) {
      const list = replacements.get(entry) ?? [];
      list.push({ start: chunk.start, end: chunk.end, text: invocation(name, chunk.originX, chunk.originY) });
      replacements.set(entry, list);
      occurrenceCount += 1;
    }
  }
  for (const [entry, list] of replacements) rewriteEntry(pdfDoc, entry, list);
  return { promotedFormCount: selected.length, promotedOccurrenceCount: occurrenceCount };
}
