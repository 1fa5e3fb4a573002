// Deflating many streams with one zlib state per Flate level. A fresh
// state allocates and clears about 300 KiB (window, hash chains, output
// chunk); for the many small content streams of a document that costs more
// than compressing them. The state is reset between streams and what the
// last stream wrote into its window is cleared, so every stream starts from
// the state a fresh `pako.deflate(data, { level })` starts from and gets
// the same bytes, header included.

import { PdfEngineError } from "../contracts/engine-error";
import ZStream from "pako/lib/zlib/zstream.js";
import zlibDeflate from "pako/lib/zlib/deflate.js";

const Z_FINISH = 4;
const Z_OK = 0;
const Z_STREAM_END = 1;
const Z_BUF_ERROR = -5;
const Z_DEFLATED = 8;
const Z_DEFAULT_STRATEGY = 0;
// pako's defaults: a 32 KiB window and memory level 8.
const WINDOW_BITS = 15;
const MEM_LEVEL = 8;
const MIN_FLATE_LEVEL = 0;
const MAX_FLATE_LEVEL = 9;
const FIRST_OUTPUT_BYTES = 64 * 1024;
// A larger output buffer, grown for one big stream, is not kept.
const MAX_KEPT_OUTPUT_BYTES = 4 * 1024 * 1024;
const NO_HASH_HEADS = new Uint16Array(0);

class FlateEncoder {
  private readonly strm = new ZStream();
  private output = new Uint8Array(FIRST_OUTPUT_BYTES);
  // Bytes of the window (and entries of the hash chains) written since the
  // state was made; a fresh state has them all zero.
  private touched = 0;

  constructor(level: number) {
    const status = zlibDeflate.deflateInit2(this.strm, level, Z_DEFLATED, WINDOW_BITS, MEM_LEVEL, Z_DEFAULT_STRATEGY);
    if (status !== Z_OK) throw new PdfEngineError(`Flate level ${level} cannot be set up: ${this.strm.msg || status}.`);
  }

  // The match search may read up to 258 bytes past the data it holds; a
  // reset leaves the window as the last stream wrote it, so those bytes are
  // set back to the zeros of a fresh window.
  private clearTouched(): void {
    const state = this.strm.state;
    if (!state || this.touched === 0) return;
    state.window.fill(0, 0, Math.min(this.touched, state.window.length));
    state.prev.fill(0, 0, Math.min(this.touched, state.prev.length));
    this.touched = 0;
  }

  // A reset clears the 32,768 hash heads one by one, which costs more than
  // compressing a small stream; they are cleared with one fill instead.
  private reset(): void {
    const state = this.strm.state;
    if (!state) throw new PdfEngineError("The Flate state cannot be reset.");
    const heads = state.head;
    state.head = NO_HASH_HEADS;
    const status = zlibDeflate.deflateReset(this.strm);
    state.head = heads;
    if (status !== Z_OK) throw new PdfEngineError("The Flate state cannot be reset.");
    heads.fill(0);
    this.clearTouched();
  }

  encode(data: Uint8Array): Uint8Array {
    const strm = this.strm;
    this.reset();
    this.touched = data.length;
    strm.input = data;
    strm.next_in = 0;
    strm.avail_in = data.length;
    strm.output = this.output;
    strm.next_out = 0;
    strm.avail_out = this.output.length;
    try {
      for (;;) {
        const status = zlibDeflate.deflate(strm, Z_FINISH);
        if (status === Z_STREAM_END) break;
        if (status !== Z_OK && status !== Z_BUF_ERROR)
          throw new PdfEngineError(`Flate compression failed: ${strm.msg || status}.`);
        if (strm.avail_out === 0) this.grow();
      }
      return strm.output.slice(0, strm.next_out);
    } finally {
      strm.input = null;
      if (this.output.length > MAX_KEPT_OUTPUT_BYTES) this.output = new Uint8Array(FIRST_OUTPUT_BYTES);
      strm.output = null;
    }
  }

  private grow(): void {
    const strm = this.strm;
    const larger = new Uint8Array((strm.output as Uint8Array).length * 2);
    larger.set((strm.output as Uint8Array).subarray(0, strm.next_out));
    this.output = larger;
    strm.output = larger;
    strm.avail_out = larger.length - strm.next_out;
  }
}

const encoders = new Map<number, FlateEncoder>();

/**
 * `data` compressed to the zlib format at Flate `level` (0 to 9), byte for
 * byte what `pako.deflate(data, { level })` gives, through a state kept for
 * the level. Fails for a level outside 0 to 9; after any failure the
 * level's state is dropped and the next call starts afresh.
 */
export function deflateAtLevel(data: Uint8Array, level: number): Uint8Array {
  if (!Number.isInteger(level) || level < MIN_FLATE_LEVEL || level > MAX_FLATE_LEVEL) {
    throw new PdfEngineError(`Flate level ${level} is not a whole number from 0 to 9.`);
  }
  let encoder = encoders.get(level);
  if (!encoder) encoders.set(level, (encoder = new FlateEncoder(level)));
  try {
    return encoder.encode(data);
  } catch (error) {
    encoders.delete(level);
    throw error;
  }
}
