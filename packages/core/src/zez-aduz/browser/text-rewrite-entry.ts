// The text rewrite's entry in the webview's text-rewrite worker.

import type { PdfNextEngineResult } from "../contracts/engine-result";
import { openPdfJsDocument } from "../document/pdfjs-opener";
import type { TextRewriteMatch } from "../text/page-text";
import { rewritePdfTextStructurallyWithEnvironment } from "../rewrite/driver";
import { getBrowserMeasureContext } from "./measure-context";

/**
 * Runs the driver with the worker's pdf.js opener and the canvas measuring
 * context. Answers the `PdfNextEngineResult`, or fails with the first
 * reason why the document cannot be rewritten.
 */
export async function rewritePdfTextStructurallyBrowser(
  inputBytes: Uint8Array | ArrayBuffer,
  matches: readonly TextRewriteMatch[],
): Promise<PdfNextEngineResult> {
  const bytes = inputBytes instanceof Uint8Array ? inputBytes : new Uint8Array(inputBytes);
  return rewritePdfTextStructurallyWithEnvironment(bytes, matches, {
    openPdfJsDocument,
    getMeasureContext: getBrowserMeasureContext,
  });
}
