// The optimizer's support analysis: every page content stream is decoded
// and parsed before anything changes, so a file with a stream the engine
// cannot read is refused whole and early.

import type { PdfEngineErrorLocation } from "../contracts/engine-error";
import { hasXfaPacket, loadPdfDocument } from "../document/pdf-document";
import { parseContentStreamOperationList } from "../operations/operation-list";
import { PDFArray, PDFName, PDFRef, PDFStream, type PDFDict, type PDFDocument } from "../streams/pdf-library";
import { DecodedStreamCache } from "../streams/decoded-stream-cache";
import { extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import { CONTENT_STREAM_OPERATOR_LIST } from "../syntax/operators";
import { containsObjectStreams } from "./object-streams";
import { OBJECT_STREAMS_WARNING, UNKNOWN_STREAM_ERROR, unsupportedStreamReason, XFA_WARNING } from "./warnings";

/** What the analysis learnt of one page content stream. */
export interface ParsedPageStream {
  pageNumber: number;
  /** 1-based position within the page's Contents. */
  streamIndex: number;
  /** "12 0 R", only for an item of a Contents array that is a reference. */
  objectRef?: string;
  filterNames: string[];
  encodedSize: number;
  decodedSize: number;
  tokenCount: number;
  operationCount: number;
  textOperatorCount: number;
  supported: boolean;
  /** The failure's message, only when not supported. */
  error?: string;
}

/** The analysis of one document, in this field order. */
export interface OptimizationSupportReport {
  supported: boolean;
  reasons: string[];
  warnings: string[];
  pageCount: number;
  streamCount: number;
  hasXfa: boolean;
  hasObjectStreams: boolean;
  parsedPageStreams: ParsedPageStream[];
}

// The operators that set up, place or show text, by operator code (the
// list position plus one), so counting compares no text.
const TEXT_OPERATORS = [
  "BT",
  "ET",
  "Tf",
  "Tj",
  "TJ",
  "Td",
  "TD",
  "Tm",
  "T*",
  "Tc",
  "Tw",
  "Tz",
  "TL",
  "Tr",
  "Ts",
  "'",
  '"',
];
const IS_TEXT_OPERATOR_CODE = new Uint8Array(CONTENT_STREAM_OPERATOR_LIST.length + 1);
for (const word of TEXT_OPERATORS) IS_TEXT_OPERATOR_CODE[CONTENT_STREAM_OPERATOR_LIST.indexOf(word) + 1] = 1;

const CONTENTS = PDFName.of("Contents");

interface PageContentStream {
  stream: PDFStream;
  objectRef?: string;
}

/**
 * The content streams of one page in Contents order: none without
 * Contents (or with a value that is neither a stream nor an array), one
 * for a stream, each item of an array. An array item that is not a stream
 * fails with the PDF library's error.
 */
export function listPageContentStreams(pageNode: PDFDict): PageContentStream[] {
  const contents = pageNode.lookup(CONTENTS);
  if (contents instanceof PDFStream) return [{ stream: contents }];
  if (!(contents instanceof PDFArray)) return [];
  return contents.asArray().map((item, index) => {
    const stream = contents.lookup(index, PDFStream);
    return item instanceof PDFRef ? { stream, objectRef: item.toString() } : { stream };
  });
}

/**
 * Where each reason of `report` comes from, index for index: the page of
 * the stream, and its object reference when the page names it by one (a
 * single Contents stream too, which its record leaves without one).
 */
export function supportReasonLocations(
  pdfDoc: PDFDocument,
  report: OptimizationSupportReport,
): PdfEngineErrorLocation[] {
  const pages = pdfDoc.getPages();
  return report.parsedPageStreams
    .filter((record) => !record.supported)
    .map((record) => {
      const contents = pages[record.pageNumber - 1]?.node.get(CONTENTS);
      const objectRef = record.objectRef ?? (contents instanceof PDFRef ? contents.toString() : undefined);
      return objectRef === undefined ? { pageNumber: record.pageNumber } : { pageNumber: record.pageNumber, objectRef };
    });
}

function failureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error ?? "");
  return message.trim() === "" ? UNKNOWN_STREAM_ERROR : message;
}

function parsePageStream(
  pageNumber: number,
  streamIndex: number,
  entry: PageContentStream,
  decodedStreams: DecodedStreamCache,
): ParsedPageStream {
  const head = {
    pageNumber,
    streamIndex,
    ...(entry.objectRef === undefined ? {} : { objectRef: entry.objectRef }),
    filterNames: extractPdfStreamFilterNames(entry.stream),
    encodedSize: getPdfStreamEncodedBytes(entry.stream).length,
  };
  try {
    const decoded = decodedStreams.decode(entry.stream);
    const tokens = decodedStreams.tokens(entry.stream);
    const operations = parseContentStreamOperationList(tokens);
    let textOperatorCount = 0;
    for (let index = 0; index < operations.count; index += 1)
      textOperatorCount += IS_TEXT_OPERATOR_CODE[operations.operatorCodeOf(index)];
    return {
      ...head,
      decodedSize: decoded.length,
      tokenCount: tokens.count,
      operationCount: operations.count,
      textOperatorCount,
      supported: true,
    };
  } catch (error) {
    return {
      ...head,
      decodedSize: 0,
      tokenCount: 0,
      operationCount: 0,
      textOperatorCount: 0,
      supported: false,
      error: failureMessage(error),
    };
  }
}

/**
 * The analysis of a loaded document. `pdfBytes` are the bytes it was
 * loaded from: object streams are found there. Page streams are decoded
 * and tokenized through `decodedStreams`, so that later steps of the same
 * call can take their bytes and tokens from it. Fails only with the PDF library's error for a
 * Contents array item that is not a stream, or a stream whose /Filter is
 * not made of names.
 */
export function analyzeLoadedDocument(
  pdfDoc: PDFDocument,
  pdfBytes: Uint8Array,
  decodedStreams: DecodedStreamCache = new DecodedStreamCache(),
): OptimizationSupportReport {
  const hasXfa = hasXfaPacket(pdfDoc);
  const hasObjectStreams = containsObjectStreams(pdfBytes);
  const pages = pdfDoc.getPages();
  const parsedPageStreams = pages.flatMap((page, pageIndex) =>
    listPageContentStreams(page.node).map((entry, streamIndex) =>
      parsePageStream(pageIndex + 1, streamIndex + 1, entry, decodedStreams),
    ),
  );
  const reasons = parsedPageStreams
    .filter((record) => !record.supported)
    .map((record) =>
      unsupportedStreamReason(record.pageNumber, record.streamIndex, record.error ?? UNKNOWN_STREAM_ERROR),
    );
  const warnings = [...(hasXfa ? [XFA_WARNING] : []), ...(hasObjectStreams ? [OBJECT_STREAMS_WARNING] : [])];
  return {
    supported: reasons.length === 0,
    reasons,
    warnings,
    pageCount: pages.length,
    streamCount: parsedPageStreams.length,
    hasXfa,
    hasObjectStreams,
    parsedPageStreams,
  };
}

/**
 * The support analysis of PDF bytes, on a copy of its own (encryption
 * ignored). Fails with the PDF library's error for bytes it cannot load.
 */
export async function analyzePdfNextOptimizationSupport(pdfBytes: Uint8Array): Promise<OptimizationSupportReport> {
  return analyzeLoadedDocument(await loadPdfDocument(pdfBytes), pdfBytes);
}
