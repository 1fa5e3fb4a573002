// What a tiling pattern or a soft-mask group paints through its own
// resources: a further tiling pattern (scn, SCN) or soft mask (gs) inside
// it may hold text or images even when its own operations show none, and
// that content would stay in the file under a redaction box.

import { parseContentStreamOperations, TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { latin1BytesToString } from "../syntax/latin1";
import { PDFDict, PDFName, PDFNumber, PDFStream, type PDFDocument } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";

const RESOURCES = PDFName.of("Resources");
const PATTERN = PDFName.of("Pattern");
const EXT_G_STATE = PDFName.of("ExtGState");
const SMASK = PDFName.of("SMask");
const GROUP = PDFName.of("G");
const PATTERN_TYPE = PDFName.of("PatternType");
const TILING_PATTERN = 1;
// Patterns and groups nested deeper than this are not followed; such a
// stream counts as holding text, so the page is refused rather than left.
const MAX_NESTING = 8;
const PAINTS_TEXT_OR_IMAGES: ReadonlySet<string> = new Set([...TEXT_SHOWING_OPERATORS, "Do", "BI"]);

const answers = new WeakMap<PDFStream, boolean>();

// The tiling pattern or soft-mask group an operation selects, if any.
function selectedGroup(
  operator: string,
  name: string,
  resources: PDFDict | undefined,
  pdfDoc: PDFDocument,
): PDFStream | undefined {
  const lookup = (category: PDFName): unknown => {
    const dict = resources?.lookup(category);
    return dict instanceof PDFDict ? pdfDoc.context.lookup(dict.get(PDFName.of(name))) : undefined;
  };
  if (operator === "gs") {
    const state = lookup(EXT_G_STATE);
    const mask = state instanceof PDFDict ? state.lookup(SMASK) : undefined;
    const group = mask instanceof PDFDict ? mask.lookup(GROUP) : undefined;
    return group instanceof PDFStream ? group : undefined;
  }
  const pattern = lookup(PATTERN);
  if (!(pattern instanceof PDFStream)) return undefined;
  const type = pattern.dict.lookup(PATTERN_TYPE);
  return type instanceof PDFNumber && type.asNumber() === TILING_PATTERN ? pattern : undefined;
}

function paints(stream: PDFStream, pdfDoc: PDFDocument, path: Set<PDFStream>): boolean {
  const known = answers.get(stream);
  if (known !== undefined) return known;
  // A group that paints itself, or one nested past the bound, cannot be
  // shown free of text.
  if (path.has(stream) || path.size >= MAX_NESTING) return true;
  path.add(stream);
  let holds = false;
  try {
    const source = latin1BytesToString(decodePdfStreamBytes(stream));
    const ownResources = stream.dict.lookup(RESOURCES);
    const resources = ownResources instanceof PDFDict ? ownResources : undefined;
    for (const operation of parseContentStreamOperations(source)) {
      const { operator } = operation;
      if (PAINTS_TEXT_OR_IMAGES.has(operator)) holds = true;
      else if (operator === "gs" || operator === "scn" || operator === "SCN") {
        const last = operation.operands[operation.operands.length - 1];
        if (last?.kind !== "name" || typeof last.value !== "string") continue;
        const group = selectedGroup(operator, last.value, resources, pdfDoc);
        holds = group !== undefined && paints(group, pdfDoc, path);
      }
      if (holds) break;
    }
  } catch {
    holds = true;
  }
  path.delete(stream);
  answers.set(stream, holds);
  return holds;
}

/**
 * True when the tiling pattern or soft-mask group `stream` holds text or
 * images itself or through the patterns and soft masks it paints in turn
 * (followed to a bounded depth; a loop or what cannot be read counts as
 * holding them).
 */
export function paintsTextOrImagesThroughGroups(stream: PDFStream, pdfDoc: PDFDocument): boolean {
  return paints(stream, pdfDoc, new Set());
}
