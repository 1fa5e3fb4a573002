// The rectangle redaction's entry in the webview's redaction worker.

import type { PdfNextEngineResult } from "../contracts/engine-result";
import { openPdfJsDocument } from "../document/pdfjs-opener";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../redaction/driver";
import type { RectRedaction } from "../redaction/support-plan";

/**
 * Runs the driver with the worker's pdf.js opener. Answers the
 * `PdfNextEngineResult`, or fails with the reason the boxes cannot be
 * redacted with certainty.
 */
export async function redactPdfRectanglesStructurallyBrowser(
  inputBytes: Uint8Array | ArrayBuffer,
  redactions: readonly RectRedaction[],
): Promise<PdfNextEngineResult> {
  const bytes = inputBytes instanceof Uint8Array ? inputBytes : new Uint8Array(inputBytes);
  return redactPdfRectanglesStructurallyWithPdfJs(bytes, redactions, openPdfJsDocument);
}
