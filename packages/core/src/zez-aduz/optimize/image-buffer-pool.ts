// Buffers kept from one image to the next while a document's images are
// recompressed: the JPEG decoder's working stores, the decoded source, the
// resized pixels, the decoded candidates and the encoder's output, each
// grown to the largest image it served and handed to the next image. Recompressing many images
// then makes no garbage of an image's size, which the engine would free
// only after several images.

import type { JpegBufferType, JpegDecodeAllocate } from "../images/jpeg-samples";

/**
 * The pooled byte buffers: an image's decoded samples ("source"), its RGB
 * at a candidate's size ("resized"), a decode whose pixels are read at once
 * ("scratch": a candidate checked for fidelity, a JPEG soft mask), the
 * encoder's output ("encoded") and the candidate kept from it ("kept").
 */
export type PooledBuffer = "source" | "resized" | "scratch" | "encoded" | "kept";

/** One ArrayBuffer, replaced by one of the size asked when a longer view is asked. */
class GrowingBuffer {
  private buffer = new ArrayBuffer(0);

  view(Type: JpegBufferType, length: number): Int32Array | Uint8Array {
    const bytes = length * Type.BYTES_PER_ELEMENT;
    if (bytes > this.buffer.byteLength) this.buffer = new ArrayBuffer(bytes);
    return new Type(this.buffer, 0, length);
  }

  get byteLength(): number {
    return this.buffer.byteLength;
  }
}

/**
 * The buffers one recompression pass reuses. A view it hands out stays
 * valid until the same buffer is asked for again: the pixels of a name
 * until that name is asked again, the decoder's stores until the next
 * decode. Nothing of one image may be read after the next is started.
 */
export class ImageBufferPool {
  private readonly decoderStores: GrowingBuffer[] = [];
  private readonly named = new Map<PooledBuffer, GrowingBuffer>();

  /** `length` bytes of the named buffer, holding whatever was left in it. */
  bytes(name: PooledBuffer, length: number): Uint8Array {
    let buffer = this.named.get(name);
    if (!buffer) {
      buffer = new GrowingBuffer();
      this.named.set(name, buffer);
    }
    return buffer.view(Uint8Array, length) as Uint8Array;
  }

  /** The encoder's `allocate`: its output in the "encoded" buffer, valid until the next encode. */
  readonly encoderAllocate = (length: number): Uint8Array => this.bytes("encoded", length);

  /**
   * The decoder's `allocate` option for one decode: its working stores are
   * shared by every decode (one runs at a time; the n-th store asked of a
   * decode is the n-th buffer), its pixels go to the named buffer.
   */
  decoderAllocate(pixels: PooledBuffer): JpegDecodeAllocate {
    let next = 0;
    return (Type, length, use) => {
      if (use === "pixels") return this.bytes(pixels, length);
      if (next === this.decoderStores.length) this.decoderStores.push(new GrowingBuffer());
      const store = this.decoderStores[next];
      next += 1;
      return store.view(Type, length);
    };
  }

  /** Bytes the pool holds. */
  get byteLength(): number {
    let total = 0;
    for (const buffer of [...this.decoderStores, ...this.named.values()]) total += buffer.byteLength;
    return total;
  }
}
