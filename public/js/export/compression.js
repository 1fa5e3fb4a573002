// The compression choice of an export: the level, the compression worker
// (one module worker per call), the rule that the smaller result always
// wins, and the summary the Download button reports.

import { PAGE_WORK_TIMEOUT_MS } from "../render/page-limit.js";
import { currentWorkSignal, isWorkCancelled, whenCancelled } from "../render/work-cancel.js";
import { getRequestedEngineMode, storeEngineReport } from "../render/engine-reports.js";
import { ENGINE_AVAILABILITY, MISSING_ENGINE_MESSAGES } from "./engine-seams.js";
import { compressedPagesMismatch } from "./compression-pages.js";

import { COMPRESSION_WORKER_PATH } from "../served-paths.js";
import { isDesktopApp } from "../wiring/classic-globals.js";

export { COMPRESSION_WORKER_PATH };
const PDF_TYPE = "application/pdf";
// The worker stops a render past the page limit itself when the library
// lets its timer run; this much later the page ends the worker.
const RENDER_GRACE_MS = 2000;
const RENDER_STOPPED = `A page's render for rasterisation took longer than ${Math.round(PAGE_WORK_TIMEOUT_MS / 1000)} s; the compression was stopped.`;
const MEBIBYTE = 1048576;
const KIBIBYTE = 1024;
/** Savings under 1% count as none. */
const WELL_OPTIMIZED_RATIO = 0.99;

/** The worker's level for each menu level; anything else (max, maximum) is "screen". */
const WORKER_LEVELS = Object.freeze({ low: "prepress", medium: "printer", high: "ebook" });
const STRONGEST_WORKER_LEVEL = "screen";

/** Menu levels in menu order. */
export const COMPRESSION_LEVELS = Object.freeze(["none", "low", "medium", "high", "max"]);

let lastCompressionSummary = null;

/** The summary of the last compression step, or null. */
export function getLastCompressionSummary() {
  return lastCompressionSummary;
}

/** The worker level sent for menu level `level` (not "none"). */
export function workerCompressionLevel(level) {
  return WORKER_LEVELS[level] ?? STRONGEST_WORKER_LEVEL;
}

/** "1.00 MB" from 1,048,576 bytes on, else whole KB, at least "1 KB". */
export function formatCompressionSize(bytes) {
  if (bytes >= MEBIBYTE) return `${(bytes / MEBIBYTE).toFixed(2)} MB`;
  return `${Math.max(1, Math.round(bytes / KIBIBYTE))} KB`;
}

/** The message for the last compression summary, or null when there is none or the compression failed (its alert was the outcome). */
export function describeLastCompression(summary = lastCompressionSummary) {
  if (!summary || summary.failed) return null;
  if (summary.skipped)
    return `Compression was skipped: ${summary.skipped}. The file was saved without it, at ${formatCompressionSize(summary.beforeBytes)}.`;
  const { beforeBytes, afterBytes, keptOriginal } = summary;
  if (keptOriginal || afterBytes >= WELL_OPTIMIZED_RATIO * beforeBytes) {
    if (!keptOriginal && afterBytes < beforeBytes) {
      return `This PDF is already well optimized; compression saved under 1% (${formatCompressionSize(afterBytes)}).`;
    }
    return `This PDF is already well optimized, so it was kept at ${formatCompressionSize(beforeBytes)} instead of getting bigger.`;
  }
  const percent = Math.round((1 - afterBytes / beforeBytes) * 100);
  return `Compressed ${formatCompressionSize(beforeBytes)} to ${formatCompressionSize(afterBytes)} (${percent}% smaller).`;
}

// Reads the worker's result URL back and revokes it. It must be read
// before the worker ends: ending a worker revokes the URLs it made.
function readObjectUrl(url) {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", url);
    request.responseType = "arraybuffer";
    request.onload = () => {
      URL.revokeObjectURL(url);
      resolve(new Blob([request.response], { type: PDF_TYPE }));
    };
    request.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error("Failed to load compressed PDF data"));
    };
    request.send();
  });
}

function startCompressionWorker() {
  const url = isDesktopApp() ? new URL(COMPRESSION_WORKER_PATH, location.href).href : COMPRESSION_WORKER_PATH;
  return new Worker(url, { type: "module" });
}

/**
 * Compresses `pdfBlob` (a Blob or the bytes) at menu level `level` in a worker of its own.
 * Resolves with the input itself for "none", else the compressed PDF as a
 * Blob. Rejects with the worker's `error`, "Worker error: " and the event's
 * message, or "Failed to load compressed PDF data"; and at once while the
 * optimizer is not part of this build. The worker gets the page bound for
 * its page renders; `signal` (the overlay's Cancel, when one is shown)
 * ends it and rejects with WorkCancelled.
 */
export async function compressPDF(
  pdfBlob,
  level,
  {
    availability = ENGINE_AVAILABILITY,
    createWorker = startCompressionWorker,
    readResult = readObjectUrl,
    engineMode = getRequestedEngineMode("optimize"),
    storeReport = storeEngineReport,
    signal = currentWorkSignal(),
  } = {},
) {
  if (level === "none") return pdfBlob;
  if (!availability.optimize) throw new Error(MISSING_ENGINE_MESSAGES.optimize);
  // The worker reads its input from an address: the Blob is made for it now.
  const input = URL.createObjectURL(new Blob([pdfBlob], { type: PDF_TYPE }));
  const worker = createWorker();
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let renderWatch;
  const cancelled = whenCancelled(signal);
  cancelled.catch(() => {});
  try {
    const answered = new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        const data = event.data;
        if (data?.type === "engineReport") {
          storeReport?.(data.report);
          return;
        }
        if (data?.type === "pageRender") {
          // A render that blocks the worker's thread cannot stop itself: the worker is ended.
          clearTimeout(renderWatch);
          if (data.state === "start")
            renderWatch = setTimeout(() => reject(new Error(RENDER_STOPPED)), PAGE_WORK_TIMEOUT_MS + RENDER_GRACE_MS);
          return;
        }
        if (data && typeof data === "object" && "error" in data) reject(new Error(data.error));
        else resolve(data);
      };
      worker.onerror = (event) => {
        reject(new Error(`Worker error: ${event?.message || "Unknown error"}`));
      };
      worker.postMessage({
        psDataURL: input,
        engineMode,
        compressionLevel: workerCompressionLevel(level),
        pageWorkTimeoutMs: PAGE_WORK_TIMEOUT_MS,
      });
    });
    // The overlay's Cancel ends the worker (below) at once.
    const answer = await Promise.race([answered, cancelled]);
    // Read (and revoke) the result first, then end the worker.
    return await readResult(answer);
  } finally {
    clearTimeout(renderWatch);
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    URL.revokeObjectURL(input);
  }
}

/**
 * The compression step of an export, on bytes: `generated` is the export's
 * Uint8Array (null when there is a baseline: the export then makes none),
 * `baseline` the opened file's bytes when nothing was edited (else null);
 * resolves with the bytes chosen. `compress` may answer a
 * Blob, which is read once.
 * For "none" the output is the opened file when untouched, else the export,
 * and no summary is kept. For a level, the smaller of the baseline and its
 * compressed copy wins (a tie keeps the baseline); a compression failure is
 * shown with `alertFailure` and the baseline is kept; its summary is
 * marked `failed`, so no second message follows the failure. A compressed
 * copy that does not hold exactly the baseline's pages (`comparePages`
 * answers why) never wins: the baseline is kept and the summary's
 * `skipped` says why.
 */
export async function runCompressionStep(
  generated,
  { level, baseline, compress = compressPDF, alertFailure, comparePages = compressedPagesMismatch },
) {
  lastCompressionSummary = null;
  const base = baseline ?? generated;
  if (level === "none") return base;
  let best = base;
  let failed = false;
  let skipped = null;
  try {
    const answer = await compress(base, level);
    const compressed = answer instanceof Blob ? new Uint8Array(await answer.arrayBuffer()) : answer;
    if (compressed.byteLength < best.byteLength) {
      skipped = await comparePages(base, compressed);
      if (!skipped) best = compressed;
    }
  } catch (error) {
    if (isWorkCancelled(error)) throw error;
    failed = true;
    alertFailure(`Failed to compress PDF: ${error?.message ?? error}`);
  }
  lastCompressionSummary = {
    level,
    beforeBytes: base.byteLength,
    afterBytes: best.byteLength,
    keptOriginal: best === base,
    ...(failed ? { failed } : {}),
    ...(skipped ? { skipped } : {}),
  };
  return best;
}
