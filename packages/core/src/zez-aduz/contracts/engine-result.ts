// The result every engine entry answers, and the engines' identifiers.

import type { ReplacementFallback } from "./replacement-fallback";

export const TEXT_REWRITE_ENGINE = "zez-aduz-text-rewrite";
export const RECT_REDACT_ENGINE = "zez-aduz-rect-redact";
export const STRUCTURAL_OPTIMIZE_ENGINE = "zez-aduz-structural-optimize";

export type PdfNextEngineId =
  typeof TEXT_REWRITE_ENGINE | typeof RECT_REDACT_ENGINE | typeof STRUCTURAL_OPTIMIZE_ENGINE;

/**
 * Fields in this order: `bytes`, `requestedMode`, `engineUsed`, `warnings`,
 * then `support` (the optimizer's analysis, only there). `fallbackReason`
 * is passed through by the text-rewrite worker when an engine sets one.
 */
export interface PdfNextEngineResult<Support = never> {
  bytes: Uint8Array;
  requestedMode: "next";
  engineUsed: PdfNextEngineId;
  warnings: string[];
  support?: Support;
  fallbackReason?: string;
  /**
   * Text rewrite: the layout-keeping replacements whose font could not show
   * the new text; they were removed only (each with its match index, page,
   * font description and fill colour).
   */
  replacementFallbacks?: ReplacementFallback[];
  /**
   * Rectangle redaction: the words (four letters or more) it removed, for
   * the page's search of the copies the document keeps elsewhere. Never
   * part of an engine report.
   */
  removedWords?: string[];
  /**
   * Text rewrite: lines that replacements written in the document's own
   * font made run past the right end of their block (page, the new words,
   * how far in points).
   */
  lineOverruns?: Array<{ pageNumber: number; text: string; points: number }>;
}

/** A result in the fixed field order; `support` is set only when given. */
export function createPdfNextEngineResult<Support = never>(
  bytes: Uint8Array,
  engineUsed: PdfNextEngineId,
  warnings: readonly string[],
  support?: Support,
): PdfNextEngineResult<Support> {
  const result: PdfNextEngineResult<Support> = { bytes, requestedMode: "next", engineUsed, warnings: [...warnings] };
  if (support !== undefined) result.support = support;
  return result;
}
