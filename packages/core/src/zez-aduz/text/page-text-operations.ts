// The content streams' view of a page's text: every show operation of the
// page and of the forms it draws, with the text state in force at each,
// and one stream plan per stream walked (a form once per use).

import type { ContentStreamOperation } from "../operations/operations";
import { type ContentStreamOperationList, ParsedContentStream } from "../operations/operation-list";
import { PdfEngineError, type PdfEngineErrorLocation } from "../contracts/engine-error";
import { locationOfError } from "../contracts/reasons";
import { resolveInheritedResources } from "../document/pdf-document";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNull,
  PDFNumber,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames } from "../streams/stream-filters";
import {
  createFontTextCodecCache,
  extractTextShownByOperationWithFontCodec,
  getFontResourceNameFromTf,
  type FontFactsCache,
  resolveFontFacts,
  resolveFontTextCodec,
} from "../fonts/font-codec-resolver";
import type { PdfFontFacts } from "../fonts/font-facts";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import type { ContentStreamToken } from "../syntax/tokenizer";
import type { FontTextCodec } from "../fonts/font-text-codec";
import {
  applyQuoteSpacingOperands,
  applyTextCollectionFillOperation,
  applyTextCollectionSpacingOperation,
  applyTextCollectionStateStackOperation,
  createTextCollectionState,
  forkTextCollectionState,
  type TextCollectionState,
} from "./text-collection-state";

/** Forms drawn inside forms are followed this many levels deep. */
export const MAX_FORM_XOBJECT_DEPTH = 8;
/** Operations walked per page, each form counted at each use, before the page is given up. */
export const MAX_PAGE_TEXT_OPERATIONS = 1_000_000;

/** Where a stream sits, so a rewritten copy can take its place. */
export type ContentStreamContainer =
  | { kind: "array"; array: PDFArray; index: number }
  | { kind: "direct"; page: PDFDict }
  | { kind: "xobject"; xObjectDict: PDFDict; name: string };

/** The Do operation that drew a form. */
export interface FormDoInvocation {
  parentStreamPlanIndex: number;
  operationIndex: number;
  xObjectDict: PDFDict;
  name: string;
}

export interface ContentStreamEntry {
  /** Index in the page's /Contents array (0 for a single stream); for a form, its stream plan index. */
  streamIndex: number;
  stream: PDFStream;
  ref?: PDFRef;
  formUseKey?: string;
  parentDoInvocation?: FormDoInvocation;
  container: ContentStreamContainer;
}

export interface StreamPlan {
  entry: ContentStreamEntry;
  decodedSource: string;
  operations: ContentStreamOperation[];
  /** New source text by operation index, filled in by the rewrite. */
  operationReplacements: Map<number, string>;
  /** The operations as the token store holds them, when the plan was parsed from a stream. */
  readonly operationList?: ContentStreamOperationList;
}

/**
 * The plan of a parsed stream: its source text and operation views are
 * the parsed stream's, made when first read.
 */
export class ParsedStreamPlan implements StreamPlan {
  readonly operationReplacements = new Map<number, string>();

  constructor(
    readonly entry: ContentStreamEntry,
    private readonly parsed: ParsedContentStream,
  ) {}

  get decodedSource(): string {
    return this.parsed.decodedSource;
  }

  get operations(): ContentStreamOperation[] {
    return this.parsed.operations;
  }

  get operationList(): ContentStreamOperationList {
    return this.parsed.operationList;
  }
}

export interface ShowOperationRecord {
  streamPlanIndex: number;
  operationIndex: number;
  text: string;
  operator: string;
  horizontalScale: number;
  charSpacing: number;
  wordSpacing: number;
  /** The Tf size in force (0 before any Tf), which spacing gaps are measured against. */
  fontSize: number;
  fontCodec?: FontTextCodec;
  /** The name and glyph test of the font in force. */
  fontFacts?: PdfFontFacts;
  /** The fill colour in force (RGB, 0-1); absent in a colour space the walk cannot convert. */
  fillColor?: readonly number[];
}

export interface PageTextOperations {
  streamPlans: StreamPlan[];
  showOperations: ShowOperationRecord[];
  /** Form use key to the number of Do operations of this page that drew it. */
  formUseCounts: Map<string, number>;
  warnings: string[];
  /** Why the page could not be read; the plans gathered so far are kept. */
  reason?: string;
  /** Where `reason` comes from: the page, and the stream or object being read. */
  reasonLocation?: PdfEngineErrorLocation;
}

interface ParsedPageStream {
  parsed: ParsedContentStream;
  filterNames: string[];
}

/** What one rewrite or redaction call reuses across its page walks: each stream is decoded and parsed once. */
export interface TextCollectionCache {
  parsedStreams: WeakMap<PDFStream, ParsedPageStream>;
}

export function createTextCollectionCache(): TextCollectionCache {
  return { parsedStreams: new WeakMap() };
}

/** The codec of a font that a resources dictionary names; undefined when none can be built. */
export type FontCodecLookup = (
  resources: PDFDict | undefined,
  fontResourceName: string | undefined,
) => FontTextCodec | undefined;

/** Codecs built once per font for one page walk. */
export function createFontCodecLookup(): FontCodecLookup {
  const cache = createFontTextCodecCache();
  return (resources, fontResourceName) =>
    fontResourceName === undefined ? undefined : resolveFontTextCodec(resources, fontResourceName, cache);
}

export interface PageTextOperationsOptions {
  /** Shared by the walks of one call; a fresh one per page when absent. */
  cache?: TextCollectionCache;
  /** Finds the codec of a Tf font; a fresh per-walk resolver when absent. */
  fontCodecs?: FontCodecLookup;
  operationBudget?: number;
}

interface PageWalk {
  pageNumber: number;
  pdfDoc: PDFDocument;
  cache: TextCollectionCache;
  fontCodecs: FontCodecLookup;
  operationsLeft: number;
  operationBudget: number;
  result: PageTextOperations;
  warnedStreams: Set<PDFStream>;
  /** Decoded text of each string operand seen with a codec, by codec: pages repeat their words. */
  decodedStrings: Map<FontTextCodec, Map<string, string>>;
  /** The reference of the stream being walked, when it has one. */
  objectRef?: string;
  fontFacts: FontFactsCache;
}

const CONTENTS = PDFName.of("Contents");
const XOBJECT = PDFName.of("XObject");
const RESOURCES = PDFName.of("Resources");
const SUBTYPE = PDFName.of("Subtype");
const FORM = PDFName.of("Form");
// What the walk reads: the state stack, spacing, fonts, forms and shows.
const WALKED_OPERATORS: ReadonlySet<string> = new Set([
  "q",
  "Q",
  "Tz",
  "Tc",
  "Tw",
  "Tf",
  "Do",
  "Tj",
  "TJ",
  "'",
  '"',
  "g",
  "rg",
  "k",
  "cs",
  "sc",
  "scn",
]);
const COLOR_SPACE = PDFName.of("ColorSpace");
const DEVICE_SPACE_COMPONENTS: Readonly<Record<string, number>> = {
  DeviceGray: 1,
  G: 1,
  DeviceRGB: 3,
  RGB: 3,
  DeviceCMYK: 4,
  CMYK: 4,
};

// Components of the fill space a cs names: a device space, or a resource
// that is one or an ICC-based space of 1, 3 or 4 components; 0 for others.
function colorSpaceComponents(resources: PDFDict | undefined, name: string | undefined): number {
  if (name === undefined) return 0;
  const device = DEVICE_SPACE_COMPONENTS[name];
  if (device !== undefined) return device;
  const spaces = resources?.lookup(COLOR_SPACE);
  const space = spaces instanceof PDFDict ? spaces.lookup(PDFName.of(name)) : undefined;
  if (space instanceof PDFName) return DEVICE_SPACE_COMPONENTS[space.decodeText()] ?? 0;
  if (!(space instanceof PDFArray) || space.size() < 2) return 0;
  const family = space.lookup(0);
  const profile = space.lookup(1);
  if (!(family instanceof PDFName) || family.decodeText() !== "ICCBased" || !(profile instanceof PDFStream)) return 0;
  const count = profile.dict.lookup(PDFName.of("N"));
  const components = count instanceof PDFNumber ? count.asNumber() : 0;
  return components === 1 || components === 3 || components === 4 ? components : 0;
}

function parseStream(walk: PageWalk, stream: PDFStream): ParsedPageStream {
  const cached = walk.cache.parsedStreams.get(stream);
  if (cached) return cached;
  const filterNames = extractPdfStreamFilterNames(stream);
  const parsed = { parsed: ParsedContentStream.of(decodePdfStreamBytes(stream)), filterNames };
  walk.cache.parsedStreams.set(stream, parsed);
  return parsed;
}

function numberOperand(operation: ContentStreamOperation, index: number): number | undefined {
  const value = operation.operands.filter((token) => token.kind === "number")[index]?.value;
  return typeof value === "number" ? value : undefined;
}

function lastNameOperand(operation: ContentStreamOperation): string | undefined {
  const last = operation.operands[operation.operands.length - 1];
  return last?.kind === "name" && typeof last.value === "string" ? last.value : undefined;
}

function decodeStringOperand(walk: PageWalk, token: ContentStreamToken | undefined, codec: FontTextCodec): string {
  if (!token || (token.kind !== "literalString" && token.kind !== "hexString")) return "";
  let decoded = walk.decodedStrings.get(codec);
  if (!decoded) {
    decoded = new Map();
    walk.decodedStrings.set(codec, decoded);
  }
  const key = `${token.kind === "hexString" ? "<" : "("}${String(token.value ?? "")}`;
  let text = decoded.get(key);
  if (text === undefined) {
    const bytes = decodePdfContentStringTokenBytes(token);
    text = bytes ? codec.decodeBytes(bytes) : "";
    decoded.set(key, text);
  }
  return text;
}

// The text a show operation displays, as `extractTextShownByOperationWithFontCodec`
// reads it, each distinct string operand decoded once per codec.
function shownText(walk: PageWalk, operation: ContentStreamOperation, codec: FontTextCodec | undefined): string | null {
  if (!codec) return extractTextShownByOperationWithFontCodec(operation, codec);
  const { operands } = operation;
  switch (operation.operator) {
    case "Tj":
    case "'":
    case '"':
      return decodeStringOperand(walk, operands[operands.length - 1], codec);
    case "TJ": {
      let text = "";
      for (const operand of operands) text += decodeStringOperand(walk, operand, codec);
      return text;
    }
    default:
      return null;
  }
}

function recordShowOperation(
  walk: PageWalk,
  planIndex: number,
  operationIndex: number,
  operation: ContentStreamOperation,
  state: TextCollectionState,
): void {
  if (operation.operator === '"') applyQuoteSpacingOperands(state, operation);
  const text = shownText(walk, operation, state.current.fontCodec);
  if (text === null) return;
  const { horizontalScale, charSpacing, wordSpacing, fontSize, fontCodec, fontFacts, fillColor } = state.current;
  walk.result.showOperations.push({
    streamPlanIndex: planIndex,
    operationIndex,
    text,
    operator: operation.operator,
    horizontalScale,
    charSpacing,
    wordSpacing,
    fontSize,
    ...(fontCodec ? { fontCodec } : {}),
    ...(fontFacts ? { fontFacts } : {}),
    ...(fillColor ? { fillColor } : {}),
  });
}

function formUseKey(walk: PageWalk, raw: PDFObject, planIndex: number, name: string): string {
  if (raw instanceof PDFRef) return `${raw.objectNumber}:${raw.generationNumber}`;
  return `direct-form:${walk.pageNumber}:${planIndex}:${name}`;
}

function walkFormInvocation(
  walk: PageWalk,
  planIndex: number,
  operationIndex: number,
  operation: ContentStreamOperation,
  resources: PDFDict | undefined,
  state: TextCollectionState,
  formPath: readonly string[],
): void {
  const name = lastNameOperand(operation);
  const xObjectDict = resources?.lookup(XOBJECT);
  if (name === undefined || !(xObjectDict instanceof PDFDict)) return;
  const raw = xObjectDict.get(PDFName.of(name));
  const xObject = raw instanceof PDFRef ? walk.pdfDoc.context.lookup(raw) : raw;
  if (xObject === undefined || xObject === PDFNull) return;
  if (!(xObject instanceof PDFStream)) {
    throw new PdfEngineError(`zez-aduz text rewrite found XObject /${name}, which is not a stream.`, {
      pageNumber: walk.pageNumber,
      objectRef: raw instanceof PDFRef ? raw.toString() : walk.objectRef,
      offset: operation.start,
    });
  }
  if (xObject.dict.lookup(SUBTYPE) !== FORM || raw === undefined) return;
  const key = formUseKey(walk, raw, planIndex, name);
  walk.result.formUseCounts.set(key, (walk.result.formUseCounts.get(key) ?? 0) + 1);
  if (formPath.includes(key)) {
    throw new PdfEngineError(`zez-aduz text rewrite encountered a cyclic Form XObject reference /${name}.`, {
      pageNumber: walk.pageNumber,
      objectRef: raw instanceof PDFRef ? raw.toString() : walk.objectRef,
      offset: operation.start,
    });
  }
  if (formPath.length >= MAX_FORM_XOBJECT_DEPTH) {
    throw new PdfEngineError(
      `zez-aduz text rewrite follows Form XObjects at most ${MAX_FORM_XOBJECT_DEPTH} levels deep;` +
        ` /${name} is nested deeper.`,
      {
        pageNumber: walk.pageNumber,
        objectRef: raw instanceof PDFRef ? raw.toString() : walk.objectRef,
        offset: operation.start,
      },
    );
  }
  const formResources = xObject.dict.lookup(RESOURCES);
  const entry: ContentStreamEntry = {
    streamIndex: walk.result.streamPlans.length,
    stream: xObject,
    ...(raw instanceof PDFRef ? { ref: raw } : {}),
    formUseKey: key,
    parentDoInvocation: { parentStreamPlanIndex: planIndex, operationIndex, xObjectDict, name },
    container: { kind: "xobject", xObjectDict, name },
  };
  walkStream(
    walk,
    entry,
    formResources instanceof PDFDict ? formResources : resources,
    forkTextCollectionState(state),
    [...formPath, key],
  );
}

function warnAboutFilterChain(walk: PageWalk, entry: ContentStreamEntry, filterNames: readonly string[]): void {
  if (filterNames.length <= 1 || walk.warnedStreams.has(entry.stream)) return;
  walk.warnedStreams.add(entry.stream);
  walk.result.warnings.push(
    `Page ${walk.pageNumber} stream ${entry.streamIndex + 1} uses filter chain ` +
      `${filterNames.join(" > ")}; zez-aduz text rewrite will rewrite it as FlateDecode.`,
  );
}

function walkStream(
  walk: PageWalk,
  entry: ContentStreamEntry,
  resources: PDFDict | undefined,
  state: TextCollectionState,
  formPath: readonly string[],
): void {
  const outerRef = walk.objectRef;
  walk.objectRef = entry.ref?.toString();
  const { parsed, filterNames } = parseStream(walk, entry.stream);
  const planIndex = walk.result.streamPlans.length;
  walk.result.streamPlans.push(new ParsedStreamPlan(entry, parsed));
  warnAboutFilterChain(walk, entry, filterNames);
  const list = parsed.operationList;
  if (list.count > walk.operationsLeft) {
    throw new PdfEngineError(
      `zez-aduz text rewrite reads at most ${walk.operationBudget} content operations per page,` +
        " counting a form at each use; this page has more.",
      { pageNumber: walk.pageNumber, ...(walk.objectRef ? { objectRef: walk.objectRef } : {}) },
    );
  }
  walk.operationsLeft -= list.count;
  // Operations of other operators change nothing here, so no record of them is made.
  for (let operationIndex = 0; operationIndex < list.count; operationIndex += 1) {
    const operator = list.operatorOf(operationIndex);
    if (!WALKED_OPERATORS.has(operator)) continue;
    if (applyTextCollectionStateStackOperation(state, operator)) continue;
    const operation = list.view(operationIndex);
    if (applyTextCollectionSpacingOperation(state, operation)) continue;
    if (operator === "cs") {
      applyTextCollectionFillOperation(state, operation, colorSpaceComponents(resources, lastNameOperand(operation)));
      continue;
    }
    if (applyTextCollectionFillOperation(state, operation)) continue;
    if (operator === "Tf") {
      const fontName = getFontResourceNameFromTf(operation);
      state.current.fontCodec = walk.fontCodecs(resources, fontName);
      state.current.fontFacts =
        fontName === undefined
          ? undefined
          : resolveFontFacts(resources, fontName, state.current.fontCodec, walk.fontFacts);
      state.current.fontSize = numberOperand(operation, 0) ?? 0;
      continue;
    }
    if (operator === "Do") {
      walkFormInvocation(walk, planIndex, operationIndex, operation, resources, state, formPath);
      continue;
    }
    recordShowOperation(walk, planIndex, operationIndex, operation, state);
  }
  walk.objectRef = outerRef;
}

function pageContentEntries(pdfDoc: PDFDocument, pageNode: PDFDict): ContentStreamEntry[] {
  const raw = pageNode.get(CONTENTS);
  const contents = raw instanceof PDFRef ? pdfDoc.context.lookup(raw) : raw;
  if (contents instanceof PDFStream) {
    return [
      {
        streamIndex: 0,
        stream: contents,
        ...(raw instanceof PDFRef ? { ref: raw } : {}),
        container: { kind: "direct", page: pageNode },
      },
    ];
  }
  if (!(contents instanceof PDFArray)) return [];
  return contents.asArray().map((element, index) => {
    const stream = element instanceof PDFRef ? pdfDoc.context.lookup(element) : element;
    if (!(stream instanceof PDFStream)) {
      throw new PdfEngineError(`zez-aduz text rewrite found a /Contents element ${index + 1} that is not a stream.`, {
        ...(element instanceof PDFRef ? { objectRef: element.toString() } : {}),
      });
    }
    return {
      streamIndex: index,
      stream,
      ...(element instanceof PDFRef ? { ref: element } : {}),
      container: { kind: "array", array: contents, index },
    };
  });
}

/**
 * Walks a page's content streams (in /Contents order, one text state
 * through all) and every form they draw, with the page's inherited
 * resources, each Tf font read through its codec. Never throws: a stream
 * that cannot be decoded, a font that cannot be read, an XObject that is
 * not a stream, a cyclic or too deeply nested form, or more operations than
 * the budget end the walk with `reason`, keeping what was gathered.
 */
export function collectPageTextOperations(
  page: { node: PDFDict; doc: PDFDocument },
  pageNumber: number,
  options: PageTextOperationsOptions = {},
): PageTextOperations {
  const result: PageTextOperations = { streamPlans: [], showOperations: [], formUseCounts: new Map(), warnings: [] };
  const operationBudget = options.operationBudget ?? MAX_PAGE_TEXT_OPERATIONS;
  const walk: PageWalk = {
    pageNumber,
    pdfDoc: page.doc,
    cache: options.cache ?? createTextCollectionCache(),
    fontCodecs: options.fontCodecs ?? createFontCodecLookup(),
    operationsLeft: operationBudget,
    operationBudget,
    result,
    warnedStreams: new Set(),
    decodedStrings: new Map(),
    fontFacts: new WeakMap(),
  };
  try {
    const resources = resolveInheritedResources(page.doc, page.node);
    const state = createTextCollectionState();
    for (const entry of pageContentEntries(page.doc, page.node)) walkStream(walk, entry, resources, state, []);
  } catch (error) {
    result.reason = error instanceof Error ? error.message : String(error);
    const known: PdfEngineErrorLocation = { pageNumber };
    if (walk.objectRef !== undefined) known.objectRef = walk.objectRef;
    result.reasonLocation = locationOfError(error, known);
  }
  return result;
}
