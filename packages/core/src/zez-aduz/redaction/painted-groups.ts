// Tiling patterns and soft-mask groups paint content of their own that the
// redaction engine does not place glyph by glyph; a boxed page that paints
// one holding text or images cannot be redacted with certainty.

import { parseContentStreamOperationList } from "../operations/operation-list";
import { TEXT_SHOWING_OPERATORS, type ContentStreamOperation } from "../operations/operations";
import { latin1BytesToString } from "../syntax/latin1";
import { PDFDict, PDFName, PDFNumber, PDFStream, type PDFDocument } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { paintsTextOrImagesThroughGroups } from "./nested-painted-groups";

const PATTERN = PDFName.of("Pattern");
const EXT_G_STATE = PDFName.of("ExtGState");
const SMASK = PDFName.of("SMask");
const GROUP = PDFName.of("G");
const PATTERN_TYPE = PDFName.of("PatternType");
const TILING_PATTERN = 1;
// Operators through which a content stream draws text or images (a Do may draw either).
const PAINTS_TEXT_OR_IMAGES: ReadonlySet<string> = new Set([...TEXT_SHOWING_OPERATORS, "Do", "BI"]);

/** What a walk remembers about the streams it has judged: true when one holds text or images (or cannot be read). */
export type PaintedGroupCache = WeakMap<PDFStream, boolean>;

function holdsTextOrImages(stream: PDFStream, cache: PaintedGroupCache): boolean {
  const known = cache.get(stream);
  if (known !== undefined) return known;
  let holds: boolean;
  try {
    const source = latin1BytesToString(decodePdfStreamBytes(stream));
    const list = parseContentStreamOperationList(source);
    holds = false;
    for (let index = 0; index < list.count && !holds; index += 1)
      holds = PAINTS_TEXT_OR_IMAGES.has(list.operatorOf(index));
  } catch {
    // What cannot be read cannot be shown free of text.
    holds = true;
  }
  cache.set(stream, holds);
  return holds;
}

const holdsTextOrImagesNested = (stream: PDFStream, pdfDoc: PDFDocument, cache: PaintedGroupCache): boolean =>
  holdsTextOrImages(stream, cache) || paintsTextOrImagesThroughGroups(stream, pdfDoc);

function lastName(operation: ContentStreamOperation): string | undefined {
  const last = operation.operands[operation.operands.length - 1];
  return last?.kind === "name" && typeof last.value === "string" ? last.value : undefined;
}

function namedEntry(resources: PDFDict | undefined, category: PDFName, name: string, pdfDoc: PDFDocument): unknown {
  const dict = resources?.lookup(category);
  if (!(dict instanceof PDFDict)) return undefined;
  return pdfDoc.context.lookup(dict.get(PDFName.of(name)));
}

/**
 * For a `gs` whose graphics state sets a soft mask group, or an `scn` or
 * `SCN` that selects a tiling pattern, the sentence refusing the page when
 * that group or pattern holds text or images (or cannot be read);
 * undefined for any other operation.
 */
export function explainPaintedTextGroup(
  operation: ContentStreamOperation,
  resources: PDFDict | undefined,
  pdfDoc: PDFDocument,
  cache: PaintedGroupCache,
): string | undefined {
  const { operator } = operation;
  if (operator !== "gs" && operator !== "scn" && operator !== "SCN") return undefined;
  const name = lastName(operation);
  if (name === undefined) return undefined;
  if (operator === "gs") {
    const state = namedEntry(resources, EXT_G_STATE, name, pdfDoc);
    const mask = state instanceof PDFDict ? state.lookup(SMASK) : undefined;
    const group = mask instanceof PDFDict ? mask.lookup(GROUP) : undefined;
    if (!(group instanceof PDFStream) || !holdsTextOrImagesNested(group, pdfDoc, cache)) return undefined;
    return (
      `the soft mask of graphics state /${name} holds text or images, which zez-aduz rectangle redaction cannot` +
      " place. Flatten the page first."
    );
  }
  const pattern = namedEntry(resources, PATTERN, name, pdfDoc);
  if (!(pattern instanceof PDFStream)) return undefined;
  const type = pattern.dict.lookup(PATTERN_TYPE);
  if (
    !(type instanceof PDFNumber) ||
    type.asNumber() !== TILING_PATTERN ||
    !holdsTextOrImagesNested(pattern, pdfDoc, cache)
  ) {
    return undefined;
  }
  return (
    `the tiling pattern /${name} holds text or images, which zez-aduz rectangle redaction cannot place.` +
    " Flatten the page first."
  );
}
