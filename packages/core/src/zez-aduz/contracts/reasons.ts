// Reason handling shared by the engines. Each engine plans everything
// before it changes anything and collects one sentence per unsupported
// construct; a plan with any reason refuses the whole call. Text rewrite
// and redaction refuse with the first reason; the optimizer with all of
// them joined after its lead-in.

import { PdfEngineError, type PdfEngineErrorLocation } from "./engine-error";

export const REASON_SEPARATOR = " | ";

/**
 * The part of a plan these checks read: `supported`, its `reasons` in
 * order, and beside them where each comes from (same index; a plan that
 * does not know leaves it out).
 */
export interface PlannedSupport {
  supported: boolean;
  reasons: readonly string[];
  reasonLocations?: readonly PdfEngineErrorLocation[];
}

/** A reason sentence with where it comes from. */
export interface LocatedReason {
  reason: string;
  location: PdfEngineErrorLocation;
}

/**
 * Where a thrown value says it comes from: a `PdfEngineError`'s location
 * (also one from another copy of this module), over `known`, which fills
 * what the error leaves out (the page or stream the caller was reading).
 */
export function locationOfError(error: unknown, known: PdfEngineErrorLocation = {}): PdfEngineErrorLocation {
  const location: PdfEngineErrorLocation = { ...known };
  if (error instanceof Error && error.name === "PdfEngineError") {
    const { pageNumber, objectRef, offset } = error as PdfEngineError;
    if (pageNumber !== undefined) location.pageNumber = pageNumber;
    if (objectRef !== undefined) location.objectRef = objectRef;
    if (offset !== undefined) location.offset = offset;
  }
  return location;
}

/**
 * Returns when the plan is supported; otherwise throws a `PdfEngineError`
 * whose message is the plan's first reason, or `fallbackSentence` when it
 * has none, located where that reason comes from.
 */
export function refuseWithFirstReason(plan: PlannedSupport, fallbackSentence: string): void {
  if (plan.supported) return;
  throw new PdfEngineError(plan.reasons[0] ?? fallbackSentence, plan.reasonLocations?.[0]);
}

/**
 * Returns when the plan is supported; otherwise throws a `PdfEngineError`
 * whose message is `leadIn` followed by every reason joined by " | ",
 * located where the first comes from.
 */
export function refuseWithAllReasons(plan: PlannedSupport, leadIn: string): void {
  if (plan.supported) return;
  throw new PdfEngineError(`${leadIn}${plan.reasons.join(REASON_SEPARATOR)}`, plan.reasonLocations?.[0]);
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

/** `reasonFromEngineError` with the error's location over `known`. */
export function locatedReasonFromEngineError(error: unknown, known: PdfEngineErrorLocation = {}): LocatedReason {
  return { reason: reasonFromEngineError(error), location: locationOfError(error, known) };
}
