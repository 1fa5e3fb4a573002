// Writing changed operations back: the new source of a content stream with
// some operations replaced, every other byte kept, and the new Flate stream
// that takes an old stream's place. Shared by the text rewrite and the
// redaction engine.

import { deflate } from "pako";
import type { ContentStreamOperation } from "../operations/operations";
import { PdfEngineError } from "../contracts/engine-error";
import { latin1StringToBytes } from "../syntax/latin1";
import { type PDFContext, type PDFDict, type PDFRawStream } from "../streams/pdf-library";

/**
 * The entries that describe how a stream's bytes are encoded or where they
 * live. A new Flate stream written in place of an old one drops them all:
 * kept, an old /DecodeParms predictor or an external /F file would be
 * applied to bytes that were never encoded that way.
 */
export const STREAM_ENCODING_KEYS: ReadonlySet<string> = new Set([
  "Filter",
  "Length",
  "DecodeParms",
  "DL",
  "F",
  "FFilter",
  "FDecodeParms",
]);

/** One planned change: the slice [start, end) of the source becomes `text`. */
export interface SourceReplacement {
  start: number;
  end: number;
  text: string;
}

export const OVERLAPPING_REPLACEMENT_MESSAGE =
  "zez-aduz planned two overlapping changes in one content stream; nothing was changed.";

/**
 * Applies replacements to a source in order of their start, all other bytes
 * kept. Replacements that overlap fail with a `PdfEngineError` instead of
 * one of them being skipped, so a planned removal is never lost.
 */
export function spliceContentSource(decodedSource: string, replacements: readonly SourceReplacement[]): string {
  const ordered = [...replacements].sort((left, right) => left.start - right.start || left.end - right.end);
  const parts: string[] = [];
  let cursor = 0;
  for (const replacement of ordered) {
    if (replacement.start < cursor || replacement.end < replacement.start || replacement.end > decodedSource.length) {
      throw new PdfEngineError(OVERLAPPING_REPLACEMENT_MESSAGE);
    }
    parts.push(decodedSource.slice(cursor, replacement.start), replacement.text);
    cursor = replacement.end;
  }
  parts.push(decodedSource.slice(cursor));
  return parts.join("");
}

/**
 * The source with the operations named by index replaced by their new
 * text. An index outside the operation list fails like an overlap.
 */
export function rewriteContentStream(
  decodedSource: string,
  operations: readonly ContentStreamOperation[],
  replacements: ReadonlyMap<number, string>,
): string {
  const ranges: SourceReplacement[] = [];
  for (const [operationIndex, text] of replacements) {
    const operation = operations[operationIndex];
    if (!operation) throw new PdfEngineError(OVERLAPPING_REPLACEMENT_MESSAGE);
    ranges.push({ start: operation.start, end: operation.end, text });
  }
  return spliceContentSource(decodedSource, ranges);
}

// zlib's window and hash sizes, in bits, for a stream of a given length:
// the full 32 KiB window and default memory level allocate and clear about
// 256 KiB per stream, which dominates the cost of the many small streams a
// rewrite writes. A window at least as long as the data finds every match
// the full one would.
const MIN_WINDOW_BITS = 9;
const MAX_WINDOW_BITS = 15;
const DEFAULT_MEM_LEVEL = 8;
const WINDOW_LOOKAHEAD = 262;

function deflateOptions(length: number): { windowBits: number; memLevel: number } {
  let windowBits = MIN_WINDOW_BITS;
  while (windowBits < MAX_WINDOW_BITS && 1 << windowBits < length + WINDOW_LOOKAHEAD) windowBits += 1;
  return { windowBits, memLevel: Math.max(1, Math.min(DEFAULT_MEM_LEVEL, windowBits - 7)) };
}

/** A new, unregistered Flate stream of the source (Latin-1 bytes), deflated with a window sized to it. */
export function buildFlateContentStream(context: PDFContext, source: string): PDFRawStream {
  const bytes = latin1StringToBytes(source);
  return context.stream(deflate(bytes, deflateOptions(bytes.length)), { Filter: "FlateDecode" });
}

/**
 * A new, unregistered Flate stream holding the source (Latin-1 bytes) with
 * every entry of `oldDict` except the encoding entries.
 */
export function buildReplacementFlateStream(context: PDFContext, oldDict: PDFDict, source: string): PDFRawStream {
  const stream = buildFlateContentStream(context, source);
  for (const [key, value] of oldDict.entries()) {
    if (!STREAM_ENCODING_KEYS.has(key.decodeText())) stream.dict.set(key, value);
  }
  return stream;
}
