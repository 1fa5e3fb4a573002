// Every show operation, inline image and image drawing of a page and of
// the forms it draws, each with its place on the page, read with one text
// state and one geometry state through all of the page's streams.

import { PdfEngineError } from "../contracts/engine-error";
import {
  createFontTextCodecCache,
  extractTextShownByOperationWithFontCodec,
  type FontTextCodecCache,
  getFontResourceNameFromTf,
  resolveFontTextCodec,
} from "../fonts/font-codec-resolver";
import type { FontTextCodec } from "../fonts/font-text-codec";
import { type ContentStreamOperation, TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { latin1BytesToString } from "../syntax/latin1";
import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRef, PDFStream, type PDFDocument } from "../streams/pdf-library";
import {
  applyQuoteSpacingOperands,
  applyTextCollectionSpacingOperation,
  applyTextCollectionStateStackOperation,
  createTextCollectionState,
  forkTextCollectionState,
  type TextCollectionState,
} from "../text/text-collection-state";
import { MAX_FORM_XOBJECT_DEPTH, MAX_PAGE_TEXT_OPERATIONS } from "../text/page-text-operations";
import { fontEmScale, type FontMetrics, resolveFontMetrics } from "./font-metrics";
import { applyGeometryOperator, createGeometryState, type GeometryState } from "./geometry-state";
import { type PdfRect, rectNearAnyBox } from "./coverage";
import {
  applyQuoteLineMove,
  estimateShowExtent,
  type GlyphBox,
  layoutShowOperation,
  measureShowOperation,
} from "./glyph-layout";
import { type Matrix, multiplyMatrices, type Quad, toMatrix, transformRectToQuad } from "./matrix";
import { explainPaintedTextGroup, type PaintedGroupCache } from "./painted-groups";
import { createRedactionStreamPlan, type ParsedStreamCache, type RedactionStreamPlan } from "./page-stream-plans";

export interface RedactionShowOperation {
  streamPlanIndex: number;
  operationIndex: number;
  text: string;
  charSpacing: number;
  wordSpacing: number;
  fontSize: number;
  fontCodec?: FontTextCodec;
  /**
   * Undefined when the glyphs' positions are unknown. Laid out on first
   * read: most operations lie far from every box and are only measured.
   */
  glyphs?: GlyphBox[];
  /** The smallest rectangle holding every glyph quad, when the glyphs' positions are known. */
  glyphBounds?: PdfRect;
  /** The extent estimate, only when `glyphs` is undefined. */
  approxQuad?: Quad;
}

export interface InlineImageRecord {
  streamPlanIndex: number;
  /** BI through EI. */
  operationIndexes: number[];
  quad: Quad;
}

export interface ImageDrawRecord {
  streamPlanIndex: number;
  operationIndex: number;
  name: string;
  xObjectDict: PDFDict;
  ctm: Matrix;
}

export interface ContentAnalysis {
  showOperations: RedactionShowOperation[];
  inlineImages: InlineImageRecord[];
  imageDraws: ImageDrawRecord[];
  /** The first sentence about text whose glyph positions are unknown. */
  glyphGeometryGap?: string;
  /** The first sentence about a construct whose placement is unknown. */
  transformGap?: string;
}

export interface ContentAnalysisContext {
  pdfDoc: PDFDocument;
}

/** What walks over one loaded document learn about its fonts and forms. */
type DocumentCaches = Pick<Walk, "codecs" | "metrics" | "parseFailures" | "parsedForms" | "paintedGroups">;

// Redaction never changes a font, a form or a group in place (rewritten
// content goes into new objects), so what one page's walk learnt about
// them holds for every page and for the verification walks.
const cachesByDocument = new WeakMap<PDFDocument, DocumentCaches>();

function documentCachesOf(pdfDoc: PDFDocument): DocumentCaches {
  let caches = cachesByDocument.get(pdfDoc);
  if (!caches) {
    caches = {
      codecs: createFontTextCodecCache(),
      metrics: new WeakMap(),
      parseFailures: new WeakSet(),
      parsedForms: new WeakMap(),
      paintedGroups: new WeakMap(),
    };
    cachesByDocument.set(pdfDoc, caches);
  }
  return caches;
}

interface Walk {
  pdfDoc: PDFDocument;
  streamPlans: RedactionStreamPlan[];
  result: ContentAnalysis;
  codecs: FontTextCodecCache;
  metrics: WeakMap<PDFDict, FontMetrics | undefined>;
  parseFailures: WeakSet<PDFStream>;
  parsedForms: ParsedStreamCache;
  paintedGroups: PaintedGroupCache;
  operationsLeft: number;
}

interface StreamVisit {
  planIndex: number;
  resources: PDFDict | undefined;
  text: TextCollectionState;
  geometry: GeometryState;
  depth: number;
  /** Keys of the forms being visited on the way to this stream. */
  formPath: readonly string[];
}

const XOBJECT = PDFName.of("XObject");
const FONT = PDFName.of("Font");
const SUBTYPE = PDFName.of("Subtype");
const RESOURCES = PDFName.of("Resources");
const MATRIX = PDFName.of("Matrix");
const QUOTED_TEXT_LENGTH = 40;

/** Whether the operation's glyphs can be placed (without laying them out). */
export function hasGlyphLayout(show: RedactionShowOperation): boolean {
  return show.glyphBounds !== undefined || show.glyphs !== undefined;
}

/** Whether a glyph of the operation may count as covered by a box: false only when all lie far from every box. */
export function glyphsMayMeetBoxes(show: RedactionShowOperation, rects: readonly PdfRect[]): boolean {
  return show.glyphBounds === undefined || rectNearAnyBox(show.glyphBounds, rects);
}

/** The first 40 characters of text between double quotation marks, as the sentences quote it. */
export function quoteShownText(text: string): string {
  return `"${Array.from(text).slice(0, QUOTED_TEXT_LENGTH).join("")}"`;
}

function setGlyphGap(walk: Walk, sentence: string): void {
  walk.result.glyphGeometryGap ??= sentence;
}

function setTransformGap(walk: Walk, sentence: string): void {
  walk.result.transformGap ??= sentence;
}

function lastName(operation: ContentStreamOperation): string | undefined {
  const last = operation.operands[operation.operands.length - 1];
  return last?.kind === "name" && typeof last.value === "string" ? last.value : undefined;
}

function fontDictOf(resources: PDFDict | undefined, name: string): PDFDict | undefined {
  const fonts = resources?.lookup(FONT);
  const font = fonts instanceof PDFDict ? fonts.lookup(PDFName.of(name)) : undefined;
  return font instanceof PDFDict ? font : undefined;
}

function fontMetricsOf(walk: Walk, resources: PDFDict | undefined, name: string): FontMetrics | undefined {
  const font = fontDictOf(resources, name);
  if (!font) return undefined;
  if (!walk.metrics.has(font)) walk.metrics.set(font, resolveFontMetrics(font));
  return walk.metrics.get(font);
}

function formMatrix(form: PDFStream): Matrix | undefined {
  const matrix = form.dict.lookup(MATRIX);
  if (!(matrix instanceof PDFArray)) return undefined;
  return toMatrix(matrix.asArray().map((value) => (value instanceof PDFNumber ? value.asNumber() : undefined)));
}

function visitForm(
  walk: Walk,
  visit: StreamVisit,
  operationIndex: number,
  name: string,
  xObjectDict: PDFDict,
  form: PDFStream,
  raw: unknown,
): void {
  const key =
    raw instanceof PDFRef
      ? `${raw.objectNumber} ${raw.generationNumber}`
      : `direct:${visit.planIndex}:${operationIndex}`;
  if (visit.formPath.includes(key)) return;
  if (visit.depth >= MAX_FORM_XOBJECT_DEPTH) {
    setTransformGap(
      walk,
      `XObject /${name} is drawn ${MAX_FORM_XOBJECT_DEPTH + 1} or more forms deep,` +
        " deeper than zez-aduz rectangle redaction follows.",
    );
    return;
  }
  let plan: RedactionStreamPlan;
  try {
    if (walk.parseFailures.has(form)) throw new PdfEngineError("known failure");
    plan = createRedactionStreamPlan(
      {
        streamIndex: walk.streamPlans.length,
        stream: form,
        ...(raw instanceof PDFRef ? { ref: raw } : {}),
        formUseKey: key,
        parentDoInvocation: { parentStreamPlanIndex: visit.planIndex, operationIndex, xObjectDict, name },
        container: { kind: "xobject", xObjectDict, name },
      },
      walk.parsedForms,
    );
  } catch {
    walk.parseFailures.add(form);
    setGlyphGap(walk, `Form XObject /${name} could not be parsed`);
    setTransformGap(walk, `Form XObject /${name} could not be parsed.`);
    return;
  }
  walk.streamPlans.push(plan);
  const ownResources = form.dict.lookup(RESOURCES);
  const matrix = formMatrix(form);
  const ctm = matrix ? multiplyMatrices(visit.geometry.graphics.ctm, matrix) : visit.geometry.graphics.ctm;
  walkStream(walk, {
    planIndex: walk.streamPlans.length - 1,
    resources: ownResources instanceof PDFDict ? ownResources : visit.resources,
    text: forkTextCollectionState(visit.text),
    geometry: createGeometryState(ctm, visit.geometry.graphics),
    depth: visit.depth + 1,
    formPath: [...visit.formPath, key],
  });
}

function visitDo(walk: Walk, visit: StreamVisit, operationIndex: number, operation: ContentStreamOperation): void {
  const name = lastName(operation);
  const xObjectDict = visit.resources?.lookup(XOBJECT);
  if (name === undefined || !(xObjectDict instanceof PDFDict)) {
    setTransformGap(walk, "Encountered a Do operator without a resolvable XObject name.");
    return;
  }
  const raw = xObjectDict.get(PDFName.of(name));
  const xObject = raw instanceof PDFRef ? walk.pdfDoc.context.lookup(raw) : raw;
  if (xObject === undefined) {
    setTransformGap(walk, `XObject /${name} could not be resolved from its resources.`);
    return;
  }
  if (!(xObject instanceof PDFStream)) {
    setTransformGap(walk, `XObject /${name} is not a stream.`);
    return;
  }
  const subtype = xObject.dict.lookup(SUBTYPE);
  if (subtype === PDFName.of("Image")) {
    walk.result.imageDraws.push({
      streamPlanIndex: visit.planIndex,
      operationIndex,
      name,
      xObjectDict,
      ctm: visit.geometry.graphics.ctm,
    });
  } else if (subtype === PDFName.of("Form")) {
    visitForm(walk, visit, operationIndex, name, xObjectDict, xObject, raw);
  }
}

function visitShow(walk: Walk, visit: StreamVisit, operationIndex: number, operation: ContentStreamOperation): void {
  const { text: textState, geometry } = visit;
  if (operation.operator === '"') applyQuoteSpacingOperands(textState, operation);
  const codec = textState.current.fontCodec;
  const text = extractTextShownByOperationWithFontCodec(operation, codec) ?? "";
  const before: GeometryState = {
    textMatrix: geometry.textMatrix,
    lineMatrix: geometry.lineMatrix,
    graphics: { ...geometry.graphics },
    stack: [],
  };
  const decode = (bytes: Uint8Array): string => (codec ? codec.decodeBytes(bytes) : latin1BytesToString(bytes));
  const bounds = geometry.graphics.fontKnown ? measureShowOperation(geometry, operation) : undefined;
  const record: RedactionShowOperation = {
    streamPlanIndex: visit.planIndex,
    operationIndex,
    text,
    charSpacing: textState.current.charSpacing,
    wordSpacing: textState.current.wordSpacing,
    fontSize: geometry.graphics.fontSize,
    ...(codec ? { fontCodec: codec } : {}),
  };
  if (bounds) {
    record.glyphBounds = bounds;
    let glyphs: GlyphBox[] | undefined;
    // The same walk from the same state places what was measured.
    Object.defineProperty(record, "glyphs", {
      enumerable: true,
      get: () => (glyphs ??= layoutShowOperation({ ...before, graphics: { ...before.graphics } }, operation, decode)),
    });
  } else {
    setGlyphGap(walk, `font metrics unavailable for text ${quoteShownText(text)}`);
    // Only the glyph advances are undone: the quote operators' line move stands.
    geometry.textMatrix = before.textMatrix;
    geometry.lineMatrix = before.lineMatrix;
    geometry.graphics = before.graphics;
    applyQuoteLineMove(geometry, operation);
    record.approxQuad = estimateShowExtent(geometry, operation);
  }
  walk.result.showOperations.push(record);
}

function visitOperation(
  walk: Walk,
  visit: StreamVisit,
  operationIndex: number,
  operation: ContentStreamOperation,
  inlineImageStart: { index?: number },
): void {
  const { operator } = operation;
  const resolveFont = (name: string) => fontMetricsOf(walk, visit.resources, name);
  if (operator === "BI") inlineImageStart.index = operationIndex;
  else if (operator === "EI") {
    const start = inlineImageStart.index ?? operationIndex;
    walk.result.inlineImages.push({
      streamPlanIndex: visit.planIndex,
      operationIndexes: Array.from({ length: operationIndex - start + 1 }, (_, offset) => start + offset),
      quad: transformRectToQuad(visit.geometry.graphics.ctm, 0, 0, 1, 1),
    });
    delete inlineImageStart.index;
  } else if (operator === "ID") {
    // The image data belongs to its BI ... EI.
  } else if (operator === "Do") visitDo(walk, visit, operationIndex, operation);
  else if (TEXT_SHOWING_OPERATORS.has(operator)) visitShow(walk, visit, operationIndex, operation);
  else {
    if (operator === "Tf") {
      const name = getFontResourceNameFromTf(operation);
      visit.text.current.fontCodec =
        name === undefined ? undefined : resolveFontTextCodec(visit.resources, name, walk.codecs);
    }
    const paintedGroup = explainPaintedTextGroup(operation, visit.resources, walk.pdfDoc, walk.paintedGroups);
    if (paintedGroup) setTransformGap(walk, paintedGroup);
    applyTextCollectionStateStackOperation(visit.text, operator);
    applyTextCollectionSpacingOperation(visit.text, operation);
    if (!applyGeometryOperator(visit.geometry, operation, resolveFont)) {
      if (operator === "cm") setTransformGap(walk, "Encountered a malformed cm operator.");
      setGlyphGap(walk, `could not interpret ${operator} operands`);
    } else if (operator === "Tf") {
      const font = fontDictOf(visit.resources, getFontResourceNameFromTf(operation) ?? "");
      visit.geometry.graphics.emScale = font ? fontEmScale(font) : 1;
    }
  }
}

function walkStream(walk: Walk, visit: StreamVisit): void {
  const plan = walk.streamPlans[visit.planIndex];
  const list = plan.operationList;
  const count = list ? list.count : plan.operations.length;
  if (count > walk.operationsLeft) {
    setTransformGap(
      walk,
      `This page has more than ${MAX_PAGE_TEXT_OPERATIONS} content operations, counting a form` +
        " at each use; zez-aduz rectangle redaction reads no more.",
    );
    walk.operationsLeft = 0;
    return;
  }
  walk.operationsLeft -= count;
  const inlineImageStart: { index?: number } = {};
  // A parsed plan's operations are read from its list one at a time, none kept by the walk.
  for (let index = 0; index < count; index += 1) {
    visitOperation(walk, visit, index, list ? list.view(index) : plan.operations[index], inlineImageStart);
  }
}

/**
 * Reads the page's stream plans in order (one text state and one geometry
 * state through all) and every form they draw, appending a plan per Do of
 * a form. Forms are followed 8 deep; a form already on the path (a cycle)
 * is passed over. Never fails on the content: what cannot be placed is
 * recorded as the analysis's glyph geometry gap or transform gap. A font
 * whose codec cannot be built fails with the codec's error.
 */
export function collectTextShowOperations(
  streamPlans: RedactionStreamPlan[],
  resources: PDFDict | undefined,
  context: ContentAnalysisContext,
): ContentAnalysis {
  const walk: Walk = {
    pdfDoc: context.pdfDoc,
    streamPlans,
    result: { showOperations: [], inlineImages: [], imageDraws: [] },
    ...documentCachesOf(context.pdfDoc),
    operationsLeft: MAX_PAGE_TEXT_OPERATIONS,
  };
  const text = createTextCollectionState();
  const geometry = createGeometryState();
  const pageStreamCount = streamPlans.length;
  for (let planIndex = 0; planIndex < pageStreamCount; planIndex += 1) {
    walkStream(walk, { planIndex, resources, text, geometry, depth: 0, formPath: [] });
  }
  return walk.result;
}
