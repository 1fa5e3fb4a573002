// Inflating many raw deflate streams with one zlib state. A fresh state per
// stream allocates its 32 KiB window and its tables again; for the many
// small content streams of a document that costs more than inflating them.
// A reset forgets everything the last stream left (the window counts as
// empty, so no distance can reach back into it), and each stream decodes
// exactly as with a fresh `pako.Inflate({ raw: true })`, chunk by chunk.

import { PdfEngineError } from "../contracts/engine-error";
import ZStream from "pako/lib/zlib/zstream.js";
import zlibInflate from "pako/lib/zlib/inflate.js";

const Z_FINISH = 4;
const Z_OK = 0;
const Z_STREAM_END = 1;
const Z_NEED_DICT = 2;
const Z_STREAM_ERROR = -2;
const Z_DATA_ERROR = -3;
const Z_MEM_ERROR = -4;
const RAW_WINDOW_BITS = -15;
const FAILURES: ReadonlySet<number> = new Set([Z_STREAM_ERROR, Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR]);

/** What became of one stream: every chunk was handed on, and whether its last block was reached. */
export interface InflateOutcome {
  ended: boolean;
  /** The zlib status and message of a failure, when the data is corrupt. */
  error?: { status: number; message: string };
}

let kept: ZStream | null = null;

function freshState(): ZStream {
  const strm = new ZStream();
  const status = zlibInflate.inflateInit2(strm, RAW_WINDOW_BITS);
  if (status !== Z_OK) throw new PdfEngineError(`The Flate decoder cannot be set up: ${strm.msg || status}.`);
  return strm;
}

/**
 * Inflates raw deflate `data` (no zlib header), handing each output chunk
 * of up to `chunkSize` bytes to `onChunk` as it fills; the chunks are new
 * arrays the callee may keep, unless `reuseOutput` is set: then every chunk
 * is a view of one buffer, overwritten by the next (for a caller that only
 * counts or copies). A throw from `onChunk` ends the stream and reaches
 * the caller; the state is then set up afresh for the next stream.
 */
export function inflateRawInChunks(
  data: Uint8Array,
  chunkSize: number,
  onChunk: (chunk: Uint8Array) => void,
  reuseOutput = false,
): InflateOutcome {
  const strm = kept ?? freshState();
  kept = null;
  if (zlibInflate.inflateReset(strm) !== Z_OK) throw new PdfEngineError("The Flate decoder cannot be reset.");
  // pako sizes the window only when it first allocates it, where zlib does
  // it after every reset; a kept window is given its size back here.
  const state = strm.state as unknown as { window: Uint8Array | null; wsize: number };
  if (state.window) state.wsize = state.window.length;
  strm.input = data;
  strm.next_in = 0;
  strm.avail_in = data.length;
  strm.avail_out = 0;
  const reused = reuseOutput ? new Uint8Array(chunkSize) : null;
  try {
    for (;;) {
      if (strm.avail_out === 0) {
        strm.output = reused ?? new Uint8Array(chunkSize);
        strm.next_out = 0;
        strm.avail_out = chunkSize;
      }
      const status = zlibInflate.inflate(strm, Z_FINISH);
      if (FAILURES.has(status)) return { ended: false, error: { status, message: strm.msg } };
      const output = strm.output as Uint8Array;
      const full = strm.avail_out === 0;
      if (strm.next_out && (full || status === Z_STREAM_END)) {
        onChunk(output.length === strm.next_out ? output : output.subarray(0, strm.next_out));
      }
      if (status === Z_OK && full) continue;
      if (status === Z_STREAM_END) {
        kept = strm;
        return { ended: true };
      }
      if (strm.avail_in === 0) {
        kept = strm;
        return { ended: false };
      }
    }
  } finally {
    strm.input = null;
    strm.output = null;
  }
}
