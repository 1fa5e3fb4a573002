// The content engines' public surface: the three entries and the
// environment they take, the records they answer and refuse with, and the
// records every engine worker reports. The engine's folders are layers,
// lowest first, and a module imports only its own folder and lower ones:
// contracts (records, errors), syntax (tokenizer, Latin-1 and number
// helpers), operations (operation parser, string tokens, canonical writer),
// streams (the PDF library, filters, predictors), document (load, save,
// prune, resources, the pdf.js opener), fonts, text, edit (show-operation
// rewrites, measurement, line shifts), and the drivers rewrite, redaction
// and optimize, which never import each other. Files at this top level are
// bundle entries; tests and tools import the modules themselves.

export { type EngineEnvironment, optimize, type OptimizeRequest, redactRectangles, rewriteText } from "./engines";
export {
  describeEngineFailure,
  PdfEngineError,
  type PdfEngineErrorLocation,
  UNNAMED_FAILURE_MESSAGE,
} from "./contracts/engine-error";
export {
  type PdfNextEngineId,
  type PdfNextEngineResult,
  RECT_REDACT_ENGINE,
  STRUCTURAL_OPTIMIZE_ENGINE,
  TEXT_REWRITE_ENGINE,
} from "./contracts/engine-result";
export type {
  CompressionReportFacts,
  EngineCallOutcome,
  EngineCallTiming,
  PdfEngineOperation,
  PdfEngineReport,
  PdfEngineReportSource,
  RedactionReportFacts,
  TextRewriteReportFacts,
} from "./contracts/engine-report";
export { type PlannedSupport, REASON_SEPARATOR } from "./contracts/reasons";
export type { EngineWorkerShape, WorkerAnswer, WorkerPostMessage } from "./contracts/worker-entry";
export type { PdfJsDocumentOpener } from "./document/pdfjs-opener";
export type { MeasureContextProvider, TextMeasureContext } from "./edit/measure";
export type { TextRewriteMatch } from "./text/page-text";
export type { RewriteSupportPlan } from "./rewrite/support-plan";
export type { RectRedaction, RectRedactionSupportPlan, RedactionBox } from "./redaction/support-plan";
export type { OptimizeLevel } from "./optimize/levels";
export type { PageRgbaRenderer, RgbaPageRender } from "./optimize/page-raster";
export type { OptimizationSupportReport, ParsedPageStream } from "./optimize/parser";
export type { OptimizeResult } from "./optimize/optimize";
