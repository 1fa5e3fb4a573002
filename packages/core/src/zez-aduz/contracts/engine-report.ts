// The report every engine worker posts before its answer. The three
// workers write different fields in different orders, so each has its own
// builder; the page relies on the order when it shows a stored report.

import { RECT_REDACT_ENGINE, STRUCTURAL_OPTIMIZE_ENGINE, TEXT_REWRITE_ENGINE } from "./engine-result";

export type PdfEngineReportSource = "staging-pdf-worker" | "redaction-worker" | "background-worker" | "desktop-editor";
export type PdfEngineOperation = "textRewrite" | "rectRedact" | "compress" | "flatten";

/** Every field a report may hold; a field without a value for its sender is absent. */
export interface PdfEngineReport {
  recordedAt?: string;
  source: PdfEngineReportSource;
  operation?: PdfEngineOperation;
  createdAt: string;
  requestedMode?: "next";
  engineUsed?: string;
  durationMs?: number;
  inputBytes?: number;
  outputBytes?: number;
  warnings?: string[];
  status?: "ok" | "error";
  error?: string;
  rectangleCount?: number;
  compressionLevel?: string;
  textCount?: number;
  replacementCount?: number;
  fallbackReason?: string;
  pageCount?: number;
  flattenedFieldCount?: number;
  widgetCount?: number;
}

/** How one engine call ended, as its worker saw it. */
export type EngineCallOutcome =
  | { status: "ok"; engineUsed?: string; outputBytes: number; warnings?: readonly string[]; fallbackReason?: string }
  | { status: "error"; error: string };

/** What every sender knows of the call it reports. */
export interface EngineCallTiming {
  createdAt: string;
  durationMs: number;
}

/** Facts of a text-rewrite request: bytes received, lengths of the text and replacement lists. */
export interface TextRewriteReportFacts {
  inputBytes: number;
  textCount: number;
  replacementCount: number;
}

/** Facts of a redaction request: the input's byte length and the rectangles requested. */
export interface RedactionReportFacts {
  inputBytes: number;
  rectangleCount: number;
}

/** Facts of a compression request: the fetched input's length (0 until fetched) and the worker's level name. */
export interface CompressionReportFacts {
  inputBytes: number;
  compressionLevel: string;
}

function engineUsedOf(outcome: EngineCallOutcome, fallback: string): string {
  return outcome.status === "ok" && outcome.engineUsed ? outcome.engineUsed : fallback;
}

function outputBytesOf(outcome: EngineCallOutcome): number {
  return outcome.status === "ok" ? outcome.outputBytes : 0;
}

// The closing fields shared by the redaction and compression reports:
// warnings and "ok" on success, "error" and the message on failure.
function appendStatus(report: PdfEngineReport, outcome: EngineCallOutcome): PdfEngineReport {
  if (outcome.status === "ok") {
    report.warnings = [...(outcome.warnings ?? [])];
    report.status = "ok";
  } else {
    report.status = "error";
    report.error = outcome.error;
  }
  return report;
}

/**
 * The text-rewrite worker's report, in its order: source, createdAt,
 * operation, inputBytes, textCount, replacementCount, requestedMode,
 * engineUsed, fallbackReason (success only, when the engine set one),
 * durationMs, outputBytes, warnings (success), status, error (failure).
 */
export function buildTextRewriteEngineReport(
  facts: TextRewriteReportFacts,
  timing: EngineCallTiming,
  outcome: EngineCallOutcome,
): PdfEngineReport {
  const report: PdfEngineReport = {
    source: "staging-pdf-worker",
    createdAt: timing.createdAt,
    operation: "textRewrite",
    inputBytes: facts.inputBytes,
    textCount: facts.textCount,
    replacementCount: facts.replacementCount,
    requestedMode: "next",
    engineUsed: engineUsedOf(outcome, TEXT_REWRITE_ENGINE),
  };
  if (outcome.status === "ok" && outcome.fallbackReason !== undefined) report.fallbackReason = outcome.fallbackReason;
  report.durationMs = timing.durationMs;
  report.outputBytes = outputBytesOf(outcome);
  if (outcome.status === "ok") report.warnings = [...(outcome.warnings ?? [])];
  report.status = outcome.status;
  if (outcome.status === "error") report.error = outcome.error;
  return report;
}

/**
 * The redaction worker's report, in its order: source, operation,
 * createdAt, requestedMode, engineUsed, durationMs, inputBytes,
 * outputBytes, rectangleCount, then warnings and status, or status and error.
 */
export function buildRedactionEngineReport(
  facts: RedactionReportFacts,
  timing: EngineCallTiming,
  outcome: EngineCallOutcome,
): PdfEngineReport {
  return appendStatus(
    {
      source: "redaction-worker",
      operation: "rectRedact",
      createdAt: timing.createdAt,
      requestedMode: "next",
      engineUsed: engineUsedOf(outcome, RECT_REDACT_ENGINE),
      durationMs: timing.durationMs,
      inputBytes: facts.inputBytes,
      outputBytes: outputBytesOf(outcome),
      rectangleCount: facts.rectangleCount,
    },
    outcome,
  );
}

/**
 * The compression worker's report, in its order: source, operation,
 * createdAt, requestedMode, engineUsed (always the optimizer's on failure),
 * durationMs, inputBytes, outputBytes, compressionLevel, then warnings and
 * status, or status and error.
 */
export function buildCompressionEngineReport(
  facts: CompressionReportFacts,
  timing: EngineCallTiming,
  outcome: EngineCallOutcome,
): PdfEngineReport {
  return appendStatus(
    {
      source: "background-worker",
      operation: "compress",
      createdAt: timing.createdAt,
      requestedMode: "next",
      engineUsed: engineUsedOf(outcome, STRUCTURAL_OPTIMIZE_ENGINE),
      durationMs: timing.durationMs,
      inputBytes: facts.inputBytes,
      outputBytes: outputBytesOf(outcome),
      compressionLevel: facts.compressionLevel,
    },
    outcome,
  );
}
