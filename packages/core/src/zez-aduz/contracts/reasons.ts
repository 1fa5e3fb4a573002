// Reason handling shared by the engines. Each engine plans everything
// before it changes anything and collects one sentence per unsupported
// construct; a plan with any reason refuses the whole call. Text rewrite
// and redaction refuse with the first reason; the optimizer with all of
// them joined after its lead-in.

import { PdfEngineError } from "./engine-error";

export const REASON_SEPARATOR = " | ";

/** The part of a plan these checks read: `supported` and its `reasons` in order. */
export interface PlannedSupport {
  supported: boolean;
  reasons: readonly string[];
}

/**
 * Returns when the plan is supported; otherwise throws a `PdfEngineError`
 * whose message is the plan's first reason, or `fallbackSentence` when it
 * has none.
 */
export function refuseWithFirstReason(plan: PlannedSupport, fallbackSentence: string): void {
  if (plan.supported) return;
  throw new PdfEngineError(plan.reasons[0] ?? fallbackSentence);
}

/**
 * Returns when the plan is supported; otherwise throws a `PdfEngineError`
 * whose message is `leadIn` followed by every reason joined by " | ".
 */
export function refuseWithAllReasons(plan: PlannedSupport, leadIn: string): void {
  if (plan.supported) return;
  throw new PdfEngineError(`${leadIn}${plan.reasons.join(REASON_SEPARATOR)}`);
}

/**
 * A planning step's typed failure as a reason: a `PdfEngineError` (a stream
 * past the decoding limit, a bound on crafted input) gives its sentence so
 * the plan can refuse with it; anything else is not a planned refusal and
 * is thrown again.
 */
export function reasonFromEngineError(error: unknown): string {
  if (error instanceof PdfEngineError) return error.message;
  throw error;
}
