// Decoded stream bytes, and the tokens of content streams, kept for the
// length of one engine call, so that a stream read by the analysis and
// again by a later step is decoded and tokenized once. Streams are keyed by
// object: a step that rewrites a stream puts a new object in its place, and
// the old bytes are never answered for it.

import { type ContentStreamTokenStore, tokenizeContentStreamToStore } from "../syntax/tokenizer";
import type { PDFStream } from "./pdf-library";
import { decodePdfStreamBytes } from "./stream-filters";

/** Decoded bytes kept by one cache at most (64 MiB); past that, streams are decoded on every read. */
export const MAX_CACHED_DECODED_BYTES = 64 * 1024 * 1024;
/** Token stores kept at most, their arrays and source text counted (32 MiB, some 2 million tokens). */
export const MAX_CACHED_TOKEN_BYTES = 32 * 1024 * 1024;

export class DecodedStreamCache {
  private readonly decoded = new WeakMap<PDFStream, Uint8Array>();
  private readonly tokenStores = new WeakMap<PDFStream, ContentStreamTokenStore>();
  private heldBytes = 0;
  private heldTokenBytes = 0;

  constructor(
    private readonly maxBytes: number = MAX_CACHED_DECODED_BYTES,
    private readonly maxTokenBytes: number = MAX_CACHED_TOKEN_BYTES,
  ) {}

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

  /** The token store of a content stream's decoded bytes, tokenized on the first read only; fails as `decode`. */
  tokens(stream: PDFStream): ContentStreamTokenStore {
    const kept = this.tokenStores.get(stream);
    if (kept) return kept;
    const tokens = tokenizeContentStreamToStore(this.decode(stream));
    const size = tokens.byteLength + tokens.sourceLength;
    if (this.heldTokenBytes + size <= this.maxTokenBytes) {
      this.tokenStores.set(stream, tokens);
      this.heldTokenBytes += size;
    }
    return tokens;
  }

  /** The decoded bytes kept for `stream`, if any; never decodes. Callers must not change them. */
  keptBytes(stream: PDFStream): Uint8Array | undefined {
    return this.decoded.get(stream);
  }

  /** The token store kept for `stream`, if any; never tokenizes. */
  keptTokens(stream: PDFStream): ContentStreamTokenStore | undefined {
    return this.tokenStores.get(stream);
  }

  /** Drops what is kept for `stream`, once no later step reads it, so the budget serves other streams. */
  release(stream: PDFStream): void {
    const bytes = this.decoded.get(stream);
    if (bytes) this.heldBytes -= bytes.length;
    const tokens = this.tokenStores.get(stream);
    if (tokens) this.heldTokenBytes -= tokens.byteLength + tokens.sourceLength;
    this.decoded.delete(stream);
    this.tokenStores.delete(stream);
  }
}
