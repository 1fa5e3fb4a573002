// Choosing the smallest equivalent encoding of a content stream: its text as
// it is, its canonical re-writing and, at the levels that allow it, a form
// with path coordinates rounded, each deflated once; the shortest wins, and
// only when it is strictly shorter than what the file stores now.

import { canonicalizePdfContentStream, roundPdfContentNumericOperators } from "../operations/canonical-writer";
import { type ContentStreamOperationList, parseContentStreamOperationList } from "../operations/operation-list";
import { TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { operatorCodeAt } from "../syntax/operators";
import type { ContentStreamTokenStore } from "../syntax/tokenizer";
import {
  PDFDict,
  PDFName,
  PDFRawStream,
  type PDFDocument,
  type PDFRawStream as PdfRawStream,
} from "../streams/pdf-library";
import { deflateAtLevel } from "../streams/flate-encoder";
import { allowsPathPrecisionReduction, getFlateCompressionLevel } from "./levels";
import { operationListKeepsScale, pdfMatrixKeepsScale } from "./scale-in-force";

/** Smallest decoded stream that may be rounded. */
export const MIN_VECTOR_PRECISION_REDUCTION_DECODED_BYTES = 500_000;
/** Largest decoded stream that may be rounded. */
export const MAX_VECTOR_PRECISION_REDUCTION_DECODED_BYTES = 1_000_000;
/** Path construction operations a page stream needs before it may be rounded. */
export const MIN_VECTOR_PRECISION_REDUCTION_PATH_OPERATIONS = 50_000;
/** Path construction operations a Form XObject needs before it may be rounded. */
export const MIN_FORM_XOBJECT_PRECISION_REDUCTION_PATH_OPERATIONS = 10_000;
/** Path operations needed per text-showing operation. */
export const MIN_VECTOR_PRECISION_REDUCTION_PATH_TO_TEXT_RATIO = 20;
/** The path construction operators that are counted and rounded. */
export const PRECISION_REDUCIBLE_PATH_OPERATORS: ReadonlySet<string> = new Set(["m", "l", "c", "v", "y", "re"]);

const PAGE_STREAM_DECIMAL_PLACES = 2;
// The canonical writer holds every token of a stream at once, some 60 bytes
// of memory per byte of text; above this size (about 1 GB of tokens) the
// canonical form is not offered, so that a small Flate bomb that decodes
// to hundreds of megabytes cannot exhaust the worker.
export const MAX_CANONICALIZED_DECODED_BYTES = 16 * 1024 * 1024;

// Entries a rewritten stream never inherits: the new data sets its own.
const ENCODING_KEYS: readonly string[] = ["Length", "Filter", "DecodeParms"];

export interface OptimizedContentStreamOptions {
  /** Offer the canonical re-writing as a variant (default true). */
  allowCanonicalization?: boolean;
  /** Path construction operations needed before rounding is considered (default 50,000). */
  minimumPathConstructionCount?: number;
  /** Decimal places path coordinates are rounded to (default 2). */
  precisionReductionMaxDecimalPlaces?: number;
  /** The token store of the decoded bytes, when the caller has it: the canonical form is written from it. */
  tokens?: ContentStreamTokenStore;
}

/** Options under which the choice never rounds: a path count no stream reaches. */
export const WITHOUT_PATH_ROUNDING: Readonly<OptimizedContentStreamOptions> = Object.freeze({
  minimumPathConstructionCount: Number.POSITIVE_INFINITY,
});

export interface OptimizedContentStream {
  /** A new Flate stream with the caller's dictionary entries; not yet registered. */
  stream: PdfRawStream;
  canonicalized: boolean;
  precisionReduced: boolean;
}

interface Variant {
  bytes: Uint8Array;
  canonicalized: boolean;
  precisionReduced: boolean;
}

function sameBytes(left: Uint8Array, right: Uint8Array): boolean {
  if (left.length !== right.length) return false;
  for (let index = 0; index < left.length; index += 1) if (left[index] !== right[index]) return false;
  return true;
}

function addVariant(variants: Variant[], candidate: Variant | null): void {
  if (candidate && !variants.some((variant) => sameBytes(variant.bytes, candidate.bytes))) variants.push(candidate);
}

/** True when the level rounds paths and a stream of this decoded length is in the size range that may be rounded. */
export function mayReducePathPrecision(level: string, decodedLength: number): boolean {
  return (
    allowsPathPrecisionReduction(level) &&
    decodedLength >= MIN_VECTOR_PRECISION_REDUCTION_DECODED_BYTES &&
    decodedLength <= MAX_VECTOR_PRECISION_REDUCTION_DECODED_BYTES
  );
}

const PATH_OPERATOR_CODES: ReadonlySet<number> = operatorCodes(PRECISION_REDUCIBLE_PATH_OPERATORS);
const TEXT_SHOWING_OPERATOR_CODES: ReadonlySet<number> = operatorCodes(TEXT_SHOWING_OPERATORS);

function operatorCodes(words: ReadonlySet<string>): ReadonlySet<number> {
  return new Set([...words].map((word) => operatorCodeAt(word, 0, word.length)));
}

/**
 * The operations of a stream that may be rounded, or null when rounding is
 * not allowed. Operations are counted by operator code; records are made
 * only for a stream that passes the counts.
 */
function roundableOperations(
  decodedBytes: Uint8Array,
  level: string,
  streamDict: PDFDict | undefined,
  minimumPathCount: number,
  tokens: ContentStreamTokenStore | undefined,
): ContentStreamOperationList | null {
  if (!mayReducePathPrecision(level, decodedBytes.length) || !Number.isFinite(minimumPathCount)) return null;
  if (!pdfMatrixKeepsScale(streamDict?.lookup(PDFName.of("Matrix")))) return null;
  const list = parseContentStreamOperationList(tokens ?? decodedBytes);
  let pathCount = 0;
  let textCount = 0;
  for (let index = 0; index < list.count; index += 1) {
    const code = list.operatorCodeOf(index);
    if (PATH_OPERATOR_CODES.has(code)) pathCount += 1;
    else if (TEXT_SHOWING_OPERATOR_CODES.has(code)) textCount += 1;
  }
  if (pathCount < minimumPathCount) return null;
  if (pathCount < MIN_VECTOR_PRECISION_REDUCTION_PATH_TO_TEXT_RATIO * Math.max(1, textCount)) return null;
  return operationListKeepsScale(list) ? list : null;
}

function collectVariants(
  decodedBytes: Uint8Array,
  level: string,
  streamDict: PDFDict | undefined,
  options: OptimizedContentStreamOptions,
): Variant[] {
  const {
    allowCanonicalization = true,
    minimumPathConstructionCount = MIN_VECTOR_PRECISION_REDUCTION_PATH_OPERATIONS,
    precisionReductionMaxDecimalPlaces = PAGE_STREAM_DECIMAL_PLACES,
    tokens,
  } = options;
  const variants: Variant[] = [{ bytes: decodedBytes, canonicalized: false, precisionReduced: false }];
  if (allowCanonicalization && decodedBytes.length <= MAX_CANONICALIZED_DECODED_BYTES) {
    const canonical = canonicalizePdfContentStream(tokens ?? decodedBytes);
    if (canonical) addVariant(variants, { bytes: canonical, canonicalized: true, precisionReduced: false });
  }
  const operationList = roundableOperations(decodedBytes, level, streamDict, minimumPathConstructionCount, tokens);
  if (operationList) {
    const rounded = roundPdfContentNumericOperators(decodedBytes, {
      operationList,
      operators: PRECISION_REDUCIBLE_PATH_OPERATORS,
      maxDecimalPlaces: precisionReductionMaxDecimalPlaces,
    });
    if (rounded) {
      addVariant(variants, { bytes: rounded, canonicalized: false, precisionReduced: true });
      if (allowCanonicalization) {
        const canonicalRounded = canonicalizePdfContentStream(rounded);
        if (canonicalRounded)
          addVariant(variants, { bytes: canonicalRounded, canonicalized: true, precisionReduced: true });
      }
    }
  }
  return variants;
}

function newStreamDict(pdfDoc: PDFDocument, streamDict: PDFDict | undefined): PDFDict {
  const dict = PDFDict.withContext(pdfDoc.context);
  for (const [key, value] of streamDict?.entries() ?? []) {
    if (!ENCODING_KEYS.includes(key.decodeText())) dict.set(key, value);
  }
  dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
  return dict;
}

/**
 * The smallest Flate encoding of a content stream's decoded text, or null
 * when none is strictly shorter than `storedSize` (the stream's stored
 * length), when the text is empty, or when the level has no Flate level.
 * Variants, each added only when its bytes differ from those before: the
 * text as it is; its canonical form (when allowed, up to 16 MiB of text);
 * at levels high and max, for a stream of 500,000 to 1,000,000 decoded
 * bytes with enough path construction operations (at least the minimum,
 * and 20 per text-showing operation), where neither the dictionary's
 * /Matrix nor any `cm` scales up, the text with path coordinates rounded
 * and its canonical form. Each is
 * deflated once; the earliest of the shortest wins. The new stream keeps the
 * entries of `streamDict` except Length, Filter and DecodeParms.
 */
export function buildOptimizedPageContentStream(
  pdfDoc: PDFDocument,
  decodedBytes: Uint8Array,
  storedSize: number,
  level: string,
  streamDict: PDFDict | undefined,
  options: OptimizedContentStreamOptions = {},
): OptimizedContentStream | null {
  const flateLevel = getFlateCompressionLevel(level);
  if (decodedBytes.length === 0 || flateLevel === null) return null;
  let best: { variant: Variant; compressed: Uint8Array } | null = null;
  for (const variant of collectVariants(decodedBytes, level, streamDict, options)) {
    const compressed = deflateAtLevel(variant.bytes, flateLevel);
    if (!best || compressed.length < best.compressed.length) best = { variant, compressed };
  }
  if (!best || best.compressed.length >= storedSize) return null;
  return {
    stream: PDFRawStream.of(newStreamDict(pdfDoc, streamDict), best.compressed),
    canonicalized: best.variant.canonicalized,
    precisionReduced: best.variant.precisionReduced,
  };
}
