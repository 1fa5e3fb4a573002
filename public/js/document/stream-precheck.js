// The check of a document's streams before the rendering library reads it.
// The library has no bound for what a font program, an image, a form or a
// page's content inflates to, so the decryption worker, which reads files
// with the engines' bounded decoder, probes every stream first; a file
// with a stream past the bound is refused at open with the sentence that
// names it. The worker runs on a copy, with the overlay's Cancel and a
// watchdog, as when it decrypts.

import {
  DECRYPTION_UNAVAILABLE,
  PdfDecryptionRefusedError,
  readingWatchdogMs,
  startDecryptionWorker,
  warmDecryptionWorker,
} from "./decryption.js";

// How long after a check the next spare worker starts (once the first page is asked for).
const SPARE_AFTER_MS = 200;

/** A file refused because one of its streams inflates past the bound; `sentence` says so. */
export class StreamInflationRefusal extends Error {
  constructor(sentence) {
    super(sentence);
    this.name = "StreamInflationRefusal";
    this.sentence = sentence;
  }
}

/**
 * Resolves when every stream of `bytes` (a Uint8Array, kept as it is)
 * stays within the decoding bound, or when no engine can be loaded to
 * check them. Rejects with a StreamInflationRefusal for a stream past the
 * bound and for a worker that stopped or passed its time, and with a
 * PdfReadCancelledError when the overlay's Cancel is pressed.
 */
export async function checkStreamInflation(bytes) {
  const worker = startDecryptionWorker("PDF", readingWatchdogMs(bytes.length));
  try {
    const copy = bytes.slice();
    const reply = await worker.request({ type: "precheck", bytes: copy.buffer }, [copy.buffer]);
    if (reply?.type === "checked" && reply.over) throw new StreamInflationRefusal(String(reply.sentence));
  } catch (error) {
    if (error?.message === DECRYPTION_UNAVAILABLE) {
      console.warn(`The streams of the file were not checked: ${error.message}`);
      return;
    }
    if (error instanceof PdfDecryptionRefusedError) {
      const reason = String(error.message).replace(/^"PDF" could not be read: /u, "");
      throw new StreamInflationRefusal(`The file's streams could not be checked: ${reason}`);
    }
    throw error;
  } finally {
    worker.close();
    // The next open's check finds its worker started.
    setTimeout(warmDecryptionWorker, SPARE_AFTER_MS);
  }
}
