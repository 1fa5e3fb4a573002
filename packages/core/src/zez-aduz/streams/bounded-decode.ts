// Filter decoding under an absolute output limit. Content streams declare
// no decoded size, and a few kilobytes of Flate (or LZW, or a chain of them)
// can expand to gigabytes; every filter of a chain therefore writes into a
// sink that stops the decode as soon as its output passes the limit, so
// memory stays at the limit and a bomb is refused in the time it takes to
// produce that much output.

import { PdfEngineError } from "../contracts/engine-error";
import { inflateRawInChunks } from "./flate-decoder";
import { decodePDFRawStream, PDFDict, PDFName, PDFRawStream, type PDFContext } from "./pdf-library";

/** The most bytes one filter of a stream may decode to (256 MiB). Callers may ask for less, never more. */
export const MAX_DECODED_STREAM_BYTES = 256 * 1024 * 1024;

/** A filter whose output passed the decoding limit; engines turn its message into a reason. */
export class StreamDecodeLimitError extends PdfEngineError {
  constructor(filter: string, limit: number) {
    super(`${filter} data decodes to more than ${limit} bytes, the decoding limit.`);
    this.name = "StreamDecodeLimitError";
  }
}

/** The limit in force: the caller's when it is lower, else `MAX_DECODED_STREAM_BYTES`. */
export function effectiveDecodeLimit(requested: number | undefined): number {
  if (requested === undefined || !(requested >= 0)) return MAX_DECODED_STREAM_BYTES;
  return Math.min(Math.floor(requested), MAX_DECODED_STREAM_BYTES);
}

// Output chunks of one filter, refused the moment their total passes the limit.
class BoundedSink {
  private readonly chunks: Uint8Array[] = [];
  private total = 0;

  constructor(
    private readonly filter: string,
    private readonly limit: number,
  ) {}

  push(chunk: Uint8Array): void {
    if (this.total + chunk.length > this.limit) throw new StreamDecodeLimitError(this.filter, this.limit);
    this.chunks.push(chunk);
    this.total += chunk.length;
  }

  bytes(): Uint8Array {
    if (this.chunks.length === 1) return this.chunks[0];
    const joined = new Uint8Array(this.total);
    let at = 0;
    for (const chunk of this.chunks) {
      joined.set(chunk, at);
      at += chunk.length;
    }
    return joined;
  }
}

const INFLATE_CHUNK_BYTES = 256 * 1024;
// Output chunks start near the data's likely decoded size: a full-size
// chunk for each of many small content streams costs more to allocate than
// to inflate into.
const MIN_INFLATE_CHUNK_BYTES = 16 * 1024;
const TYPICAL_FLATE_RATIO = 4;
const ZLIB_HEADER_BYTES = 2;
const DEFLATE_METHOD = 8;
const FCHECK_DIVISOR = 31;
const FDICT_BIT = 0x20;

// The zlib header is checked as the PDF library checks it, then the deflate
// data is inflated raw: like the library (and viewers), the trailing Adler-32
// sum is not checked, since many writers get it wrong.
function inflateBounded(bytes: Uint8Array, limit: number): Uint8Array {
  if (bytes.length < ZLIB_HEADER_BYTES)
    throw new PdfEngineError("Invalid header in flate stream: the data is too short.");
  const [cmf, flg] = bytes;
  if ((cmf & 0x0f) !== DEFLATE_METHOD)
    throw new PdfEngineError(`Unknown compression method in flate stream: ${cmf}, ${flg}`);
  if (((cmf << 8) + flg) % FCHECK_DIVISOR !== 0) throw new PdfEngineError(`Bad FCHECK in flate stream: ${cmf}, ${flg}`);
  if (flg & FDICT_BIT) throw new PdfEngineError(`FDICT bit set in flate stream: ${cmf}, ${flg}`);
  const sink = new BoundedSink("FlateDecode", limit);
  const chunkSize = Math.min(
    INFLATE_CHUNK_BYTES,
    Math.max(MIN_INFLATE_CHUNK_BYTES, bytes.length * TYPICAL_FLATE_RATIO),
  );
  const { ended, error } = inflateRawInChunks(bytes.subarray(ZLIB_HEADER_BYTES), chunkSize, (chunk) =>
    sink.push(chunk),
  );
  if (error) throw new PdfEngineError(`Bad encoding in flate stream: ${error.message || `error ${error.status}`}`);
  if (!ended) throw new PdfEngineError("Bad encoding in flate stream: the data ends before its last block.");
  return sink.bytes();
}

// The library's decode streams (LZW, RunLength, ASCII85, ASCIIHex) grow one
// buffer until the end. Their blocks never refer back to earlier output, so
// the buffer is drained into the sink after each block and stays small.
interface BlockDecoder {
  eof: boolean;
  buffer: Uint8Array;
  bufferLength: number;
  readBlock(): void;
}

const DRAIN_BYTES = 1024 * 1024;

function decodeThroughLibrary(
  context: PDFContext,
  bytes: Uint8Array,
  filter: string,
  parms: PDFDict | undefined,
  limit: number,
): Uint8Array {
  const dict = PDFDict.withContext(context);
  dict.set(PDFName.of("Filter"), PDFName.of(filter));
  if (parms) dict.set(PDFName.of("DecodeParms"), parms);
  const decoder = decodePDFRawStream(PDFRawStream.of(dict, bytes)) as unknown as BlockDecoder;
  const sink = new BoundedSink(filter, limit);
  const drain = () => {
    sink.push(decoder.buffer.slice(0, decoder.bufferLength));
    decoder.bufferLength = 0;
  };
  while (!decoder.eof) {
    decoder.readBlock();
    if (decoder.bufferLength >= DRAIN_BYTES) drain();
  }
  drain();
  return sink.bytes();
}

/**
 * One filter's output for `bytes`, never more than `limit` bytes: Flate
 * through an incremental inflate, the other filters through the PDF
 * library. Fails with `StreamDecodeLimitError` past the limit, with the
 * decoder's error for corrupt data, and for filters outside the set.
 */
export function decodeFilterBounded(
  context: PDFContext,
  bytes: Uint8Array,
  filter: string,
  parms: PDFDict | undefined,
  limit: number,
): Uint8Array {
  if (filter === "FlateDecode") return inflateBounded(bytes, limit);
  return decodeThroughLibrary(context, bytes, filter, parms, limit);
}
