// Dropping a resource name that no content stream uses any more, after an
// engine has put a rewritten copy in its place: an XObject name no Do
// draws, or a property list name no BDC or DP marks with.

import { latin1BytesToString } from "../syntax/latin1";
import { parseContentStreamOperationList } from "../operations/operation-list";
import { resolveInheritedResources } from "./pdf-document";
import { PDFArray, PDFDict, PDFName, PDFStream, type PDFDocument, type PDFObject } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";

const KEY_CONTENTS = PDFName.of("Contents");
const KEY_RESOURCES = PDFName.of("Resources");
const KEY_XOBJECT = PDFName.of("XObject");
const KEY_PROPERTIES = PDFName.of("Properties");

// Which resource dictionary a kind of name lives in, and which operand of
// which operators names it (-1: the last one).
interface ResourceNameKind {
  key: PDFName;
  operands: ReadonlyMap<string, number>;
}
const XOBJECT_NAMES: ResourceNameKind = { key: KEY_XOBJECT, operands: new Map([["Do", -1]]) };
const PROPERTY_NAMES: ResourceNameKind = {
  key: KEY_PROPERTIES,
  operands: new Map([
    ["BDC", 1],
    ["DP", 1],
  ]),
};
const KEY_SUBTYPE = PDFName.of("Subtype");
const KEY_CHAR_PROCS = PDFName.of("CharProcs");
const KEY_PAINT_TYPE = PDFName.of("PaintType");
const SUBTYPE_TYPE3 = PDFName.of("Type3");
const SUBTYPE_FORM = PDFName.of("Form");
const SUBTYPE_PATTERN = PDFName.of("Pattern");
const NAME_ESCAPE = "#";

// A content that cannot be read, or a /Contents element that is no stream.
type DrawingContent = PDFStream | "unreadable";

/**
 * Whether content with these /Resources draws through `xObjectDict`. Missing
 * /Resources count as drawing through it: such a form or glyph procedure
 * takes the resources of whatever draws it.
 */
function drawsThrough(resources: PDFObject | undefined, xObjectDict: PDFDict, kind: ResourceNameKind): boolean {
  if (!(resources instanceof PDFDict)) return true;
  return resources.lookup(kind.key) === xObjectDict;
}

function pageContents(contents: PDFObject | undefined): DrawingContent[] {
  if (contents instanceof PDFStream) return [contents];
  if (!(contents instanceof PDFArray)) return [];
  return contents.asArray().map((_, index) => {
    const element = contents.lookup(index);
    return element instanceof PDFStream ? element : "unreadable";
  });
}

function collectPageContents(
  pdfDoc: PDFDocument,
  xObjectDict: PDFDict,
  found: DrawingContent[],
  kind: ResourceNameKind,
): void {
  for (const page of pdfDoc.getPages()) {
    const resources = resolveInheritedResources(pdfDoc, page.node);
    if (resources?.lookup(kind.key) !== xObjectDict) continue;
    found.push(...pageContents(page.node.lookup(KEY_CONTENTS)));
  }
}

function collectGlyphProcedures(
  font: PDFDict,
  xObjectDict: PDFDict,
  found: DrawingContent[],
  kind: ResourceNameKind,
): void {
  if (font.lookup(KEY_SUBTYPE) !== SUBTYPE_TYPE3 || !drawsThrough(font.lookup(KEY_RESOURCES), xObjectDict, kind))
    return;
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
function collectDrawingObjects(
  pdfDoc: PDFDocument,
  xObjectDict: PDFDict,
  found: DrawingContent[],
  kind: ResourceNameKind,
): void {
  for (const [, object] of pdfDoc.context.enumerateIndirectObjects()) {
    const stack: PDFObject[] = [object];
    while (stack.length > 0) {
      const current = stack.pop();
      if (current instanceof PDFStream) {
        if (isFormOrPattern(current) && drawsThrough(current.dict.lookup(KEY_RESOURCES), xObjectDict, kind)) {
          found.push(current);
        }
        stack.push(current.dict);
      } else if (current instanceof PDFDict) {
        collectGlyphProcedures(current, xObjectDict, found, kind);
        stack.push(...current.values());
      } else if (current instanceof PDFArray) {
        stack.push(...current.asArray());
      }
    }
  }
}

/**
 * Which of `names` the Do operations in `content` draw; every name when the
 * content cannot be decoded. Text holding none of the names is not parsed,
 * unless it holds a "#", with which a name could be written in another
 * spelling.
 */
function drawnNames(content: DrawingContent, names: ReadonlySet<PDFName>, kind: ResourceNameKind): Set<PDFName> {
  if (content === "unreadable") return new Set(names);
  let source: string;
  try {
    source = latin1BytesToString(decodePdfStreamBytes(content));
  } catch {
    return new Set(names);
  }
  const drawn = new Set<PDFName>();
  if (![...names].some((name) => source.includes(name.decodeText())) && !source.includes(NAME_ESCAPE)) return drawn;
  const operations = parseContentStreamOperationList(source);
  const tokens = operations.tokens;
  for (let index = 0; index < operations.count; index += 1) {
    const operandCount = operations.operandCountOf(index);
    const position = kind.operands.get(operations.operatorOf(index));
    if (operandCount === 0 || position === undefined) continue;
    const at = position < 0 ? operandCount - 1 : position;
    if (at >= operandCount) continue;
    const operand = operations.operandTokenOf(index, at);
    if (tokens.kindOf(operand) !== "name") continue;
    const name = PDFName.of(String(tokens.valueOf(operand)));
    if (names.has(name)) drawn.add(name);
  }
  return drawn;
}

function nameKey(name: string | PDFName): PDFName {
  return typeof name === "string" ? PDFName.of(name.startsWith("/") ? name.slice(1) : name) : name;
}

/**
 * Deletes from `xObjectDict` each of `names` that no content drawing
 * through this very dictionary (page contents, forms, patterns, Type3
 * glyph procedures) invokes; answers the names deleted. The contents are
 * gathered, decoded and parsed once for all the names. A name is its text,
 * with or without its slash, or a name object. A content that cannot be
 * decoded counts as drawing every name, so the entries stay.
 */
export function removeUnusedXObjectNames(
  pdfDoc: PDFDocument,
  xObjectDict: PDFDict,
  names: Iterable<string | PDFName>,
): PDFName[] {
  return removeUnusedNames(pdfDoc, xObjectDict, names, XOBJECT_NAMES);
}

/**
 * Deletes from the /Properties dictionary `propertiesDict` each of `names`
 * that no BDC or DP of content using this very dictionary marks with (the
 * same rules as `removeUnusedXObjectNames`); answers the names deleted.
 */
export function removeUnusedPropertyNames(
  pdfDoc: PDFDocument,
  propertiesDict: PDFDict,
  names: Iterable<string | PDFName>,
): PDFName[] {
  return removeUnusedNames(pdfDoc, propertiesDict, names, PROPERTY_NAMES);
}

function removeUnusedNames(
  pdfDoc: PDFDocument,
  xObjectDict: PDFDict,
  names: Iterable<string | PDFName>,
  kind: ResourceNameKind,
): PDFName[] {
  const candidates = new Set([...names].map(nameKey).filter((key) => xObjectDict.has(key)));
  if (candidates.size === 0) return [];
  const contents: DrawingContent[] = [];
  collectPageContents(pdfDoc, xObjectDict, contents, kind);
  collectDrawingObjects(pdfDoc, xObjectDict, contents, kind);
  for (const content of new Set(contents)) {
    for (const name of drawnNames(content, candidates, kind)) candidates.delete(name);
    if (candidates.size === 0) return [];
  }
  for (const key of candidates) xObjectDict.delete(key);
  return [...candidates];
}

/**
 * Deletes `name` from `xObjectDict` when no content that draws through this
 * very dictionary invokes it (as `removeUnusedXObjectNames`); true when the
 * entry was deleted.
 */
export function removeUnusedXObjectName(pdfDoc: PDFDocument, xObjectDict: PDFDict, name: string | PDFName): boolean {
  return removeUnusedXObjectNames(pdfDoc, xObjectDict, [name]).length > 0;
}
