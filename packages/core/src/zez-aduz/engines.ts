// The three engines behind one environment record. Each entry takes the
// input bytes, its request and the environment, answers the shared
// `PdfNextEngineResult`, and refuses with a `PdfEngineError` whose message
// is the sentence the caller shows and whose location fields say where the
// refusal comes from. The drivers' own functions, which the webview entries
// call, stay as they are; these entries hand each one the part of the
// environment it reads.

import type { PdfNextEngineResult } from "./contracts/engine-result";
import type { PdfJsDocumentOpener } from "./document/pdfjs-opener";
import type { MeasureContextProvider } from "./edit/measure";
import type { OptimizeLevel } from "./optimize/levels";
import { type OptimizeResult, optimizePdfStructurally } from "./optimize/optimize";
import type { PageRgbaRenderer } from "./optimize/page-raster";
import { redactPdfRectanglesStructurallyWithPdfJs } from "./redaction/driver";
import type { RectRedaction } from "./redaction/support-plan";
import { rewritePdfTextStructurallyWithEnvironment } from "./rewrite/driver";
import type { TextRewriteMatch } from "./text/page-text";

/** What the engines take from their surroundings. */
export interface EngineEnvironment {
  /** Opens bytes in pdf.js: text extraction for planning and for the redaction's proof. */
  openPdfJsDocument: PdfJsDocumentOpener;
  /** The text-measuring context of the rewrite; absent or answering nothing, widths fall back to averages. */
  getMeasureContext?: MeasureContextProvider;
  /** Renders a page to RGBA for the optimizer's rasterisation; absent, that step is refused where it would run. */
  renderPage?: PageRgbaRenderer;
}

/** The optimizer's request. */
export interface OptimizeRequest {
  /**
   * The level name. Text other than these five (from an untyped caller)
   * loads and saves the document again without any step.
   */
  level: OptimizeLevel;
  /** When not true, a result larger than the input is replaced by the input. */
  allowLargerOutput?: boolean;
}

const NO_MEASURE_CONTEXT: MeasureContextProvider = () => undefined;

/**
 * Rewrites or deletes text: every match (or its document-wide n-th
 * occurrence) is replaced in the content streams, with widths measured
 * through `environment.getMeasureContext`. Refuses the whole call, changing
 * nothing, with the first reason of its plan.
 */
export function rewriteText(
  inputBytes: Uint8Array,
  matches: readonly TextRewriteMatch[],
  environment: EngineEnvironment,
): Promise<PdfNextEngineResult> {
  return rewritePdfTextStructurallyWithEnvironment(inputBytes, matches, {
    openPdfJsDocument: environment.openPdfJsDocument,
    getMeasureContext: environment.getMeasureContext ?? NO_MEASURE_CONTEXT,
  });
}

/**
 * Removes everything under the boxes of each page (text, image pixels,
 * annotations), paints the boxes black, and proves with pdf.js that no boxed
 * text can still be extracted. Refuses the whole call, changing nothing,
 * at the first construct it cannot redact with certainty.
 */
export function redactRectangles(
  inputBytes: Uint8Array,
  redactions: readonly RectRedaction[],
  environment: EngineEnvironment,
): Promise<PdfNextEngineResult> {
  return redactPdfRectanglesStructurallyWithPdfJs(inputBytes, redactions, environment.openPdfJsDocument);
}

/**
 * Makes the document smaller at one level without changing what it shows;
 * refuses, with every reason joined, a document with a page stream it
 * cannot decode.
 */
export function optimize(
  inputBytes: Uint8Array | ArrayBuffer,
  request: OptimizeRequest,
  environment: Partial<EngineEnvironment> = {},
): Promise<OptimizeResult> {
  return optimizePdfStructurally(
    inputBytes,
    request,
    environment.renderPage ? { renderPage: environment.renderPage } : {},
  );
}
