// Stream bytes: the filter chain of a stream, its stored bytes, and its
// decoded bytes through the bounded filters plus the predictors the
// library leaves undone.

import { PdfEngineError } from "../contracts/engine-error";
import { decodeFilterBounded, effectiveDecodeLimit, StreamDecodeLimitError } from "./bounded-decode";
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNull,
  PDFNumber,
  PDFRawStream,
  type PDFContext,
  type PDFObject,
  type PDFStream,
} from "./pdf-library";
import { applyStreamPredictor, PREDICTOR_NONE } from "./predictors";

/** Options of `decodePdfStreamBytes`. */
export interface StreamDecodeOptions {
  /** A lower limit than `MAX_DECODED_STREAM_BYTES` for the output of each filter. */
  maxDecodedBytes?: number;
}

// Only these two take a predictor (ISO 32000-1 Table 8).
const PREDICTED_FILTERS: ReadonlySet<string> = new Set(["FlateDecode", "LZWDecode"]);

const DEFAULT_COLORS = 1;
const DEFAULT_BITS_PER_COMPONENT = 8;
const DEFAULT_COLUMNS = 1;

const FILTER = PDFName.of("Filter");
const DECODE_PARMS = PDFName.of("DecodeParms");
const PREDICTOR = PDFName.of("Predictor");

/** The text of a name object (#xx escapes decoded); undefined when it is not a name. */
export function decodePdfName(name: PDFObject | undefined): string | undefined {
  return name instanceof PDFName ? name.decodeText() : undefined;
}

/**
 * The filter chain of a stream: [] without /Filter, one name, or the names
 * of a /Filter array in order. Fails when /Filter, or an array element, is
 * not a name.
 */
export function extractPdfStreamFilterNames(stream: PDFStream): string[] {
  const filter = stream.dict.lookup(FILTER);
  if (filter === undefined || filter === PDFNull) return [];
  if (filter instanceof PDFName) return [filter.decodeText()];
  if (filter instanceof PDFArray) {
    return filter.asArray().map((_, index) => {
      const element = filter.lookup(index);
      if (!(element instanceof PDFName)) throw new PdfEngineError(`Stream /Filter entry ${index + 1} is not a name.`);
      return element.decodeText();
    });
  }
  throw new PdfEngineError("Stream /Filter is neither a name nor an array of names.");
}

/** The stream's bytes exactly as stored, no filter applied (JPEG data, for instance). */
export function getPdfStreamEncodedBytes(stream: PDFStream): Uint8Array {
  return stream instanceof PDFRawStream ? stream.contents : stream.getContents();
}

/** The parameter dictionary of each filter position (undefined where none applies). */
function decodeParmsByPosition(dict: PDFDict, filterCount: number): (PDFDict | undefined)[] {
  const parms = dict.lookup(DECODE_PARMS);
  if (parms === undefined || parms === PDFNull) return new Array(filterCount).fill(undefined);
  if (parms instanceof PDFDict) {
    if (filterCount !== 1) throw new PdfEngineError("Stream /DecodeParms must be an array for a chain of filters.");
    return [parms];
  }
  if (!(parms instanceof PDFArray))
    throw new PdfEngineError("Stream /DecodeParms is neither a dictionary nor an array.");
  return Array.from({ length: filterCount }, (_, index) => {
    const entry = index < parms.size() ? parms.lookup(index) : undefined;
    if (entry === undefined || entry === PDFNull) return undefined;
    if (!(entry instanceof PDFDict))
      throw new PdfEngineError(`Stream /DecodeParms entry ${index + 1} is not a dictionary.`);
    return entry;
  });
}

function numberEntry(parms: PDFDict, key: string, fallback: number): number {
  const value = parms.lookup(PDFName.of(key));
  if (value === undefined) return fallback;
  if (!(value instanceof PDFNumber)) throw new PdfEngineError(`Stream /DecodeParms /${key} is not a number.`);
  return value.asNumber();
}

function predictorOf(parms: PDFDict | undefined): number {
  return parms ? numberEntry(parms, "Predictor", PREDICTOR_NONE) : PREDICTOR_NONE;
}

// One filter at a time, each under the limit, so that each position's
// predictor can be undone before the next filter runs.
function decodeOneFilter(
  context: PDFContext,
  bytes: Uint8Array,
  filter: string,
  parms: PDFDict | undefined,
  limit: number,
): Uint8Array {
  const decoded = decodeFilterBounded(context, bytes, filter, parms, limit);
  const predictor = predictorOf(parms);
  if (!parms || predictor === PREDICTOR_NONE || !PREDICTED_FILTERS.has(filter)) return decoded;
  return applyStreamPredictor(decoded, {
    predictor,
    colors: numberEntry(parms, "Colors", DEFAULT_COLORS),
    bitsPerComponent: numberEntry(parms, "BitsPerComponent", DEFAULT_BITS_PER_COMPONENT),
    columns: numberEntry(parms, "Columns", DEFAULT_COLUMNS),
  });
}

function decodeChain(
  stream: PDFRawStream,
  filters: readonly string[],
  parms: (PDFDict | undefined)[],
  limit: number,
): Uint8Array {
  let data = stream.contents;
  filters.forEach((filter, index) => {
    data = decodeOneFilter(stream.dict.context, data, filter, parms[index], limit);
  });
  return data;
}

/** True when /DecodeParms (in any form, well-formed or not) names a predictor other than 1. */
function declaresPredictor(dict: PDFDict): boolean {
  const parms = dict.lookup(DECODE_PARMS);
  const candidates = parms instanceof PDFArray ? parms.asArray().map((_, index) => parms.lookup(index)) : [parms];
  return candidates.some((candidate) => {
    if (!(candidate instanceof PDFDict) || !candidate.has(PREDICTOR)) return false;
    const value = candidate.lookup(PREDICTOR);
    return !(value instanceof PDFNumber && value.asNumber() === PREDICTOR_NONE);
  });
}

/**
 * The decoded bytes of a stream. A stream built in memory answers its
 * contents as they stand. A stored stream goes through its filter chain
 * (FlateDecode, LZWDecode with its EarlyChange, ASCII85Decode,
 * ASCIIHexDecode, RunLengthDecode), each filter with the /DecodeParms of its
 * position, and PNG or TIFF predictors are undone. When that fails and the
 * stream has /DecodeParms, one retry ignores them, unless they name a
 * predictor: then the retry's bytes would still be predicted, so the first
 * failure stands. Each filter's output is limited to `MAX_DECODED_STREAM_BYTES`
 * (or the lower `maxDecodedBytes`): past it the decode stops at once with a
 * `StreamDecodeLimitError`, which is never retried. Fails for any other
 * filter (DCTDecode, JPXDecode, Crypt, ...) and for corrupt data.
 */
export function decodePdfStreamBytes(stream: PDFStream, options: StreamDecodeOptions = {}): Uint8Array {
  if (!(stream instanceof PDFRawStream)) {
    const unencoded = (stream as { getUnencodedContents?: () => Uint8Array }).getUnencodedContents;
    return unencoded ? unencoded.call(stream) : stream.getContents();
  }
  const filters = extractPdfStreamFilterNames(stream);
  const limit = effectiveDecodeLimit(options.maxDecodedBytes);
  try {
    return decodeChain(stream, filters, decodeParmsByPosition(stream.dict, filters.length), limit);
  } catch (error) {
    if (error instanceof StreamDecodeLimitError) throw error;
    if (!stream.dict.has(DECODE_PARMS) || declaresPredictor(stream.dict)) throw error;
    return decodeChain(stream, filters, new Array(filters.length).fill(undefined), limit);
  }
}
