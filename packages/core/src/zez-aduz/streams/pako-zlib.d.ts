// pako's low-level zlib modules, for the deflater that keeps one state
// between streams.
declare module "pako/lib/zlib/zstream.js" {
  /** A zlib stream: its input and output cursors and, once initialised, its state. */
  export default class ZStream {
    input: Uint8Array | null;
    next_in: number;
    avail_in: number;
    output: Uint8Array | null;
    next_out: number;
    avail_out: number;
    msg: string;
    state: { window: Uint8Array; prev: Uint16Array; head: Uint16Array; w_size: number } | null;
  }
}

declare module "pako/lib/zlib/deflate.js" {
  import type ZStream from "pako/lib/zlib/zstream.js";
  interface ZlibDeflate {
    deflateInit2(
      strm: ZStream,
      level: number,
      method: number,
      windowBits: number,
      memLevel: number,
      strategy: number,
    ): number;
    deflateReset(strm: ZStream): number;
    deflate(strm: ZStream, flush: number): number;
    deflateEnd(strm: ZStream): number;
  }
  const zlibDeflate: ZlibDeflate;
  export default zlibDeflate;
}

declare module "pako/lib/zlib/inflate.js" {
  import type ZStream from "pako/lib/zlib/zstream.js";
  interface ZlibInflate {
    inflateInit2(strm: ZStream, windowBits: number): number;
    inflateReset(strm: ZStream): number;
    inflate(strm: ZStream, flush: number): number;
  }
  const zlibInflate: ZlibInflate;
  export default zlibInflate;
}
