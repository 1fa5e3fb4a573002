// The answer of an engine worker to one request: first the engine report
// ({type: "engineReport", report}), then the result or the error in that
// worker's own message shape. The worker entries are thin: they read the
// request, load the bundle and hand the engine call to `answerEngineRequest`.

import { describeEngineFailure, isEngineRefusal, PdfEngineError } from "./engine-error";
import {
  buildCompressionEngineReport,
  buildRedactionEngineReport,
  buildTextRewriteEngineReport,
  type CompressionReportFacts,
  type EngineCallOutcome,
  type EngineCallTiming,
  type PdfEngineReport,
  type RedactionReportFacts,
  type TextRewriteReportFacts,
} from "./engine-report";
import type { PdfNextEngineResult } from "./engine-result";

/** What an answer transfers: the buffers of its bytes. */
export type TransferredBuffer = ArrayBuffer;

export type WorkerPostMessage = (message: unknown, transfer?: TransferredBuffer[]) => void;

/** A message and the buffers it transfers. */
export interface WorkerAnswer {
  message: unknown;
  transfer: TransferredBuffer[];
}

/** How one worker writes its report, its success answer and its error answer. */
export interface EngineWorkerShape<Facts> {
  report(facts: Facts, timing: EngineCallTiming, outcome: EngineCallOutcome): PdfEngineReport;
  /** `bytes` is a fresh copy of the result's bytes that the answer may transfer. */
  success(bytes: Uint8Array<ArrayBuffer>, result: PdfNextEngineResult<unknown>): WorkerAnswer;
  /**
   * `message` is never empty. A refusal (`isEngineRefusal`) is answered
   * with `refusal: true` beside the message, so the page can show its
   * sentence; any other failure only names itself.
   */
  failure(message: string, refusal?: boolean): unknown;
}

export interface EngineRequestOptions<Facts> {
  post: WorkerPostMessage;
  shape: EngineWorkerShape<Facts>;
  /** Read when the report is written, so the call may fill them in (the compression worker's fetched size). */
  facts: Facts;
  /** Everything that can fail: checks of the request, the bundle load, the engine call. */
  call: () => Promise<PdfNextEngineResult<unknown>>;
  /** When the request arrived, on the `now` clock; defaults to the start of this call. */
  startedAt?: number;
  /** Milliseconds clock for the duration (monotonic where available). */
  now?: () => number;
  /** Wall clock for `createdAt`. */
  wallClock?: () => Date;
}

// An engine that resolves without bytes did no work that can be answered as a success.
const MISSING_BYTES_MESSAGE = "The engine answered without PDF bytes.";

const monotonicNow = (): number => globalThis.performance?.now() ?? Date.now();

/**
 * Runs one request and posts its two answers: the report, then the answer.
 * A failure anywhere (including building the success answer) posts an
 * "error" report and the worker's error answer with a non-empty message.
 * Never rejects while `post` works.
 */
export async function answerEngineRequest<Facts>(options: EngineRequestOptions<Facts>): Promise<void> {
  const now = options.now ?? monotonicNow;
  const wallClock = options.wallClock ?? (() => new Date());
  const startedAt = options.startedAt ?? now();
  const timing = (): EngineCallTiming => ({
    createdAt: wallClock().toISOString(),
    durationMs: Math.max(0, Math.round(now() - startedAt)),
  });
  let answer: WorkerAnswer;
  try {
    const result = await options.call();
    if (!(result?.bytes instanceof Uint8Array)) throw new PdfEngineError(MISSING_BYTES_MESSAGE);
    const bytes = new Uint8Array(result.bytes);
    answer = options.shape.success(bytes, result);
    options.post({
      type: "engineReport",
      report: options.shape.report(options.facts, timing(), {
        status: "ok",
        engineUsed: result.engineUsed,
        outputBytes: bytes.length,
        warnings: result.warnings,
        fallbackReason: result.fallbackReason,
      }),
    });
  } catch (error) {
    const message = describeEngineFailure(error);
    options.post({
      type: "engineReport",
      report: options.shape.report(options.facts, timing(), { status: "error", error: message }),
    });
    options.post(options.shape.failure(message, isEngineRefusal(error)));
    return;
  }
  try {
    options.post(answer.message, answer.transfer);
  } catch (error) {
    // The report is out; the page still needs an answer it can show.
    options.post(options.shape.failure(describeEngineFailure(error)));
  }
}

const refusalMark = (refusal: boolean | undefined) => (refusal ? { refusal: true } : {});

export const TEXT_REWRITE_SUCCESS_STATUS = "Redacted PDF downloaded successfully.";

/**
 * The text-rewrite worker: {type: "success", redactedPdf, status} (with
 * `replacementFallbacks` when the request kept the layout) or {type:
 * "error", message: "Error: " + text}.
 */
export const TEXT_REWRITE_WORKER_SHAPE: EngineWorkerShape<TextRewriteReportFacts> = {
  report: buildTextRewriteEngineReport,
  success: (bytes, result) => ({
    message: {
      type: "success",
      redactedPdf: bytes.buffer,
      status: TEXT_REWRITE_SUCCESS_STATUS,
      ...(result.replacementFallbacks ? { replacementFallbacks: result.replacementFallbacks } : {}),
      ...(result.lineOverruns ? { lineOverruns: result.lineOverruns } : {}),
    },
    transfer: [bytes.buffer],
  }),
  failure: (message, refusal) => ({ type: "error", message: `Error: ${message}`, ...refusalMark(refusal) }),
};

/**
 * The redaction worker: {buffer} with the output bytes (and `removedWords`
 * when the engine answered them), or {type, error}
 * where type is "flattenError" for a request of type "flatten", else "error".
 */
export function redactionWorkerShape(requestType: unknown): EngineWorkerShape<RedactionReportFacts> {
  return {
    report: buildRedactionEngineReport,
    success: (bytes, result) => ({
      message: { buffer: bytes, ...(result.removedWords ? { removedWords: result.removedWords } : {}) },
      transfer: [bytes.buffer],
    }),
    failure: (message, refusal) => ({
      type: requestType === "flatten" ? "flattenError" : "error",
      error: message,
      ...refusalMark(refusal),
    }),
  };
}

/** An object URL of a new "application/pdf" blob holding the bytes. */
export function createPdfBlobUrl(bytes: Uint8Array<ArrayBuffer>): string {
  return URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
}

/** The compression worker: the result's object URL as a plain text, or {error}. */
export const COMPRESSION_WORKER_SHAPE: EngineWorkerShape<CompressionReportFacts> = {
  report: buildCompressionEngineReport,
  success: (bytes) => ({ message: createPdfBlobUrl(bytes), transfer: [] }),
  failure: (message, refusal) => ({ error: message, ...refusalMark(refusal) }),
};
