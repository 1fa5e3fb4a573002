// Dropping an XObject name that no content stream draws any more, after an
// engine has put a rewritten copy in its place.

import { latin1BytesToString } from "../syntax/latin1";
import { parseContentStreamOperationList } from "../operations/operation-list";
import { resolveInheritedResources } from "./pdf-document";
import {
  PDFArray, PDFDict, PDFName, PDFStream, type PDFDocument, type PDFObject,
} from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";

const KEY_CONTENTS = PDFName.of("Contents");
const KEY_RESOURCES = PDFName.of("Resources");
const KEY_XOBJECT = PDFName.of("XObject");
const KEY_SUBTYPE = PDFName.of("Subtype");
const KEY_CHAR_PROCS = PDFName.of("CharProcs");
const KEY_PAINT_TYPE = PDFName.of("PaintType");
const SUBTYPE_TYPE3 = PDFName.of("Type3");
const SUBTYPE_FORM = PDFName.of("Form");
const SUBTYPE_PATTERN = PDFName.of("Pattern");
const NAME_ESCAPE = "#";
const DO_OPERATOR = "Do";

// A content that cannot be read, or a /Contents element that is no stream.
type DrawingContent = PDFStream | "unreadable";

/**
 * Whether content with these /Resources draws through `xObjectDict`. Missing
 * /Resources count as drawing through it: such a form or glyph procedure
 * takes the resources of whatever draws it.
 */
function drawsThrough(resources: PDFObject | undefined, xObjectDict: PDFDict): boolean {
  if (!(resources instanceof PDFDict)) return true;
  return resources.lookup(KEY_XOBJECT) === xObjectDict;
}

function pageContents(contents: PDFObject | undefined): DrawingContent[] {
  if (contents instanceof PDFStream) return [contents];
  if (!(contents instanceof PDFArray)) return [];
  return contents.asArray().map((_, index) => {
    const element = contents.lookup(index);
    return element instanceof PDFStream ? element : "unreadable";
  });
}

function collectPageContents(pdfDoc: PDFDocument, xObjectDict: PDFDict, found: DrawingContent[]): void {
  for (const page of pdfDoc.getPages()) {
    const resources = resolveInheritedResources(pdfDoc, page.node);
    if (resources?.lookup(KEY_XOBJECT) !== xObjectDict) continue;
    found.push(...pageContents(page.node.lookup(KEY_CONTENTS)));
  }
}

function collectGlyphProcedures(font: PDFDict, xObjectDict: PDFDict, found: DrawingContent[]): void {
  if (font.lookup(KEY_SUBTYPE) !== SUBTYPE_TYPE3 || !drawsThrough(font.lookup(KEY_RESOURCES), xObjectDict)) return;
  const charProcs = font.lookup(KEY_CHAR_PROCS);
  if (!(charProcs instanceof PDFDict)) return;
  for (const key of charProcs.keys()) {
    const procedure = charProcs.lookup(key);
    found.push(procedure instanceof PDFStream ? procedure : "unreadable");
  }
}

function isFormOrPattern(stream: PDFStream): boolean {
  const subtype = stream.dict.lookup(KEY_SUBTYPE);
  return subtype === SUBTYPE_FORM || subtype === SUBTYPE_PATTERN || stream.dict.has(KEY_PAINT_TYPE);
}

/**
 * Forms, patterns and Type3 glyph procedures anywhere in the object graph
 * (direct objects nested in indirect ones included) that draw through
 * `xObjectDict`.
 */
function collectDrawingObjects(pdfDoc: PDFDocument, xObjectDict: PDFDict, found: DrawingContent[]): void {
  for (const [, object] of pdfDoc.context.enumerateIndirectObjects()) {
    const stack: PDFObject[] = [object];
    while (stack.length > 0) {
      const current = stack.pop();
      if (current instanceof PDFStream) {
        if (isFormOrPattern(current) && drawsThrough(current.dict.lookup(KEY_RESOURCES), xObjectDict)) {
          found.push(current);
        }
        stack.push(current.dict);
      } else if (current instanceof PDFDict) {
        collectGlyphProcedures(current, xObjectDict, found);
        stack.push(...current.values());
      } else if (current instanceof PDFArray) {
        stack.push(...current.asArray());
      }
    }
  }
}

/**
 * Do operations in `content` that draw `name`; Infinity when the content
 * cannot be decoded. Text without the name is not parsed, unless it holds a
 * "#", with which the name could be written in another spelling.
 */
function countNameDraws(content: DrawingContent, name: PDFName): number {
  if (content === "unreadable") return Number.POSITIVE_INFINITY;
  let source: string;
  try {
    source = latin1BytesToString(decodePdfStreamBytes(content));
  } catch {
    return Number.POSITIVE_INFINITY;
  }
  if (!source.includes(name.decodeText()) && !source.includes(NAME_ESCAPE)) return 0;
  const operations = parseContentStreamOperationList(source);
  const tokens = operations.tokens;
  let count = 0;
  for (let index = 0; index < operations.count; index += 1) {
    const operandCount = operations.operandCountOf(index);
    if (operandCount === 0 || operations.operatorOf(index) !== DO_OPERATOR) continue;
    const last = operations.operandTokenOf(index, operandCount - 1);
    if (tokens.kindOf(last) === "name" && PDFName.of(String(tokens.valueOf(last))) === name) count += 1;
  }
  return count;
}

/**
 * Deletes `name` from `xObjectDict` when no content that draws through this
 * very dictionary (page contents, forms, patterns, Type3 glyph procedures)
 * invokes it; true when the entry was deleted. `name` is the name's text,
 * with or without its slash, or a name object. A content that cannot be
 * decoded counts as drawing every name, so the entry stays.
 */
export function removeUnusedXObjectName(pdfDoc: PDFDocument, xObjectDict: PDFDict, name: string | PDFName): boolean {
  const key = typeof name === "string" ? PDFName.of(name.startsWith("/") ? name.slice(1) : name) : name;
  if (!xObjectDict.has(key)) return false;
  const contents: DrawingContent[] = [];
  collectPageContents(pdfDoc, xObjectDict, contents);
  collectDrawingObjects(pdfDoc, xObjectDict, contents);
  const unique = new Set(contents);
  for (const content of unique) {
    if (countNameDraws(content, key) > 0) return false;
  }
  xObjectDict.delete(key);
  return true;
}
