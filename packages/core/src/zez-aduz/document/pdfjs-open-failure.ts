// The rendering library's refusals to open a damaged file, as sentences:
// pdf.js names the structure it could not find in its own terms ("Invalid
// Root reference."), which a user cannot act on. Bytes that are no PDF at
// all keep the library's own "Invalid PDF structure.".

import { PdfEngineError } from "../contracts/engine-error";

/** The trailer's /Root is not a catalog dictionary, or the catalog's /Pages is not a dictionary. */
export const PDFJS_DAMAGED_CATALOG_MESSAGE =
  "The document's catalog is damaged: it is not a dictionary with a page tree, so its pages cannot be found." +
  " Open the file in another reader and save a repaired copy first.";

const SENTENCES: ReadonlyArray<[RegExp, string]> = [
  [/^Invalid Root reference\.?$/u, PDFJS_DAMAGED_CATALOG_MESSAGE],
  [/^Invalid top-level pages dictionary\.?$/u, PDFJS_DAMAGED_CATALOG_MESSAGE],
];

/**
 * `error` from opening a document with pdf.js, as the error to pass on: a
 * refusal of a damaged catalog or page tree root becomes a `PdfEngineError`
 * with our sentence; anything else is answered unchanged.
 */
export function sentenceForPdfJsOpenFailure(error: unknown): unknown {
  const message = error instanceof Error ? error.message : undefined;
  if (message === undefined) return error;
  const found = SENTENCES.find(([pattern]) => pattern.test(message));
  return found ? new PdfEngineError(found[1]) : error;
}
