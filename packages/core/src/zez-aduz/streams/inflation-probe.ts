// Whether a stream's filters inflate its data past a bound, found without
// keeping what they produce: the last filter of the chain is only counted,
// and the decode stops as soon as the count passes the bound, so a bomb
// costs the time of producing the bound, never its memory. A stage whose
// input is too short to reach the bound even at its filter's largest
// expansion is not decoded at all, which keeps the check cheap for the
// ordinary streams of a file.

import { inflateRawInChunks } from "./flate-decoder";
import { decodeFilterBounded, MAX_DECODED_STREAM_BYTES, StreamDecodeLimitError } from "./bounded-decode";
import { PDFContext, PDFDict, PDFName, PDFNumber } from "./pdf-library";

/** One filter of a stream's chain, with the parameter the probe needs. */
export interface ProbedFilter {
  name: string;
  /** LZWDecode's /EarlyChange, when the stream gives one. */
  earlyChange?: number;
}

/** The probe's answer: the filter whose output passed the bound, when one did. */
export interface InflationProbe {
  over: boolean;
  filter?: string;
}

// The most output one input byte can give, per filter. Deflate codes a run
// of 258 bytes in at least 2 bits, hence 1032:1 (zlib's own bound); a
// RunLength pair gives 128 bytes from 2; ASCII85's "z" gives 4 bytes from 1;
// ASCIIHex halves. LZW has no such bound worth using: it is always decoded.
const MAX_RATIO: Readonly<Record<string, number>> = {
  FlateDecode: 1032,
  RunLengthDecode: 64,
  ASCII85Decode: 4,
  ASCIIHexDecode: 1,
};
const DECODED_HERE = new Set(["FlateDecode", "LZWDecode", "RunLengthDecode", "ASCII85Decode", "ASCIIHexDecode"]);
const ABBREVIATIONS: Readonly<Record<string, string>> = {
  Fl: "FlateDecode",
  LZW: "LZWDecode",
  RL: "RunLengthDecode",
  A85: "ASCII85Decode",
  AHx: "ASCIIHexDecode",
};

const ZLIB_HEADER_BYTES = 2;
const DEFLATE_METHOD = 8;
const FCHECK_DIVISOR = 31;
const FDICT_BIT = 0x20;
const PROBE_CHUNK_BYTES = 256 * 1024;

// Ends an inflate whose count passed the bound.
class PastBound extends Error {}

// Whether `bytes` start with the zlib header the rendering library accepts;
// a stream without one is refused by it before any inflation.
function zlibHeaderOk(bytes: Uint8Array): boolean {
  if (bytes.length < ZLIB_HEADER_BYTES) return false;
  const [cmf, flg] = bytes;
  return (cmf & 0x0f) === DEFLATE_METHOD && ((cmf << 8) + flg) % FCHECK_DIVISOR === 0 && (flg & FDICT_BIT) === 0;
}

// Inflates `bytes` up to `limit` bytes; answers null past it, else what was
// produced (kept only when `keep`). Damaged data gives what came before the
// damage, as the rendering library's reader does.
function inflateUpTo(bytes: Uint8Array, limit: number, keep: boolean): Uint8Array[] | null {
  if (!zlibHeaderOk(bytes)) return [];
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    inflateRawInChunks(
      bytes.subarray(ZLIB_HEADER_BYTES),
      PROBE_CHUNK_BYTES,
      (chunk) => {
        total += chunk.length;
        if (total > limit) throw new PastBound();
        if (keep) chunks.push(chunk);
      },
      !keep,
    );
  } catch (error) {
    if (error instanceof PastBound) return null;
    throw error;
  }
  return chunks;
}

function joined(chunks: Uint8Array[]): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

// The most bytes `filters` could make of `length` input bytes; Infinity
// when one of them has no known bound.
function largestOutput(length: number, filters: readonly string[]): number {
  let most = length;
  for (const filter of filters) most *= MAX_RATIO[filter] ?? Number.POSITIVE_INFINITY;
  return most;
}

let context: PDFContext | null = null;

// A filter other than Flate, through the engines' bounded decoder. Damaged
// data gives nothing further to probe.
function decodeOther(bytes: Uint8Array, filter: ProbedFilter, limit: number): Uint8Array {
  context ??= PDFContext.create();
  let parms: PDFDict | undefined;
  if (filter.name === "LZWDecode" && filter.earlyChange !== undefined) {
    parms = PDFDict.withContext(context);
    parms.set(PDFName.of("EarlyChange"), PDFNumber.of(filter.earlyChange));
  }
  try {
    return decodeFilterBounded(context, bytes, filter.name, parms, limit);
  } catch (error) {
    if (error instanceof StreamDecodeLimitError) throw error;
    return new Uint8Array(0);
  }
}

/**
 * Whether the chain `filters` (in the order they apply) turns the stored
 * `bytes` of a stream into more than `limit` bytes at any stage (at most
 * MAX_DECODED_STREAM_BYTES). Filters past the first one this module does
 * not decode (the image codecs, Crypt) end the probe, which then answers
 * not over. Damaged data is judged by what it gives before the damage.
 */
export function probeStreamInflation(
  bytes: Uint8Array,
  filters: readonly ProbedFilter[],
  limit = MAX_DECODED_STREAM_BYTES,
): InflationProbe {
  const bound = Math.min(limit, MAX_DECODED_STREAM_BYTES);
  const names = filters.map((filter) => ABBREVIATIONS[filter.name] ?? filter.name);
  let data = bytes;
  for (let stage = 0; stage < names.length; stage++) {
    const name = names[stage];
    if (!DECODED_HERE.has(name)) break;
    let decodable = stage + 1;
    while (decodable < names.length && DECODED_HERE.has(names[decodable])) decodable++;
    if (largestOutput(data.length, names.slice(stage, decodable)) <= bound) break;
    const last = stage === decodable - 1;
    if (name === "FlateDecode") {
      const chunks = inflateUpTo(data, bound, !last);
      if (chunks === null) return { over: true, filter: name };
      if (last) break;
      data = joined(chunks);
    } else {
      try {
        data = decodeOther(data, { ...filters[stage], name }, bound);
      } catch {
        return { over: true, filter: name };
      }
    }
    if (data.length === 0) break;
  }
  return { over: false };
}
