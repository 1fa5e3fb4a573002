// Decoded stream bytes kept for the length of one engine call, so that a
// stream read by the analysis and again by a later step is decoded once.
// Streams are keyed by object: a step that rewrites a stream puts a new
// object in its place, and the old bytes are never answered for it.

import type { PDFStream } from "./pdf-library";
import { decodePdfStreamBytes } from "./stream-filters";

/** Decoded bytes kept by one cache at most (64 MiB); past that, streams are decoded on every read. */
export const MAX_CACHED_DECODED_BYTES = 64 * 1024 * 1024;

export class DecodedStreamCache {
  private readonly decoded = new WeakMap<PDFStream, Uint8Array>();
  private heldBytes = 0;

  constructor(private readonly maxBytes: number = MAX_CACHED_DECODED_BYTES) {}

  /**
   * The decoded bytes of `stream`, as `decodePdfStreamBytes` gives them
   * with its default limit, decoded on the first read only. Callers must
   * not change the bytes. Fails as the decoder fails; a failure is not
   * kept, so the next read decodes again.
   */
  decode(stream: PDFStream): Uint8Array {
    const kept = this.decoded.get(stream);
    if (kept) return kept;
    const bytes = decodePdfStreamBytes(stream);
    if (this.heldBytes + bytes.length <= this.maxBytes) {
      this.decoded.set(stream, bytes);
      this.heldBytes += bytes.length;
    }
    return bytes;
  }
}
