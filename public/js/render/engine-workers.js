// The page's two engine workers, one of each for the life of the page,
// created on first use: the redaction worker and the text-rewrite worker.
// Their standing handlers keep every engine report; each request adds and
// removes its own listeners.

import { storeEngineReport } from "./engine-reports.js";

const ENGINE_VERSION = "2026-10-16-qa1";
export const REDACTION_WORKER_PATH = `/redaction-worker.js?v=${ENGINE_VERSION}`;
export const TEXT_REWRITE_WORKER_PATH = `/pdf_worker.js?v=${ENGINE_VERSION}`;
const REDACTION_WARMUP_IDLE_TIMEOUT_MS = 4000;
const REDACTION_WARMUP_FALLBACK_DELAY_MS = 1200;

// The redaction worker's script ships with the redaction engine. Until it is
// staged the warm-up must not request it: the asset store would answer a
// missing script with the editor page.
const REDACTION_WORKER_STAGED = false;

let redactionWorker = null;
let textRewriteWorker = null;
let redactionWarmupScheduled = false;

/** A worker address, absolute with the page's origin under the desktop host. */
export function engineWorkerUrl(path) {
  return window.isDesktopApp === true ? new URL(path, window.location.href).href : path;
}

function onRedactionMessage(event) {
  const data = event.data;
  if (data?.type === "engineReport") storeEngineReport(data.report);
  else if (data && "error" in data && data.error) console.error("Redaction Worker Error:", data.error);
}

function onTextRewriteMessage(event) {
  const data = event.data;
  switch (data?.type) {
    case "engineReport":
      storeEngineReport(data.report);
      break;
    case "init":
      console.log("pdf_worker initialized:", data.status);
      break;
    case "debug":
      console.log(`[TEXT-REDACTION-DEBUG] ${data.label}`, data.payload);
      break;
    case "success":
      console.log("pdf_worker: success");
      break;
    case "error":
      console.error("pdf_worker: error", data.message);
      break;
    default:
      break;
  }
}

/** The redaction worker (a classic worker), created on first call. */
export function getRedactionWorker() {
  if (!redactionWorker) {
    redactionWorker = new Worker(engineWorkerUrl(REDACTION_WORKER_PATH));
    redactionWorker.addEventListener("message", onRedactionMessage);
  }
  return redactionWorker;
}

/** The text-rewrite worker (a classic worker), created on first call. */
export function getPdfWorker() {
  if (!textRewriteWorker) {
    textRewriteWorker = new Worker(engineWorkerUrl(TEXT_REWRITE_WORKER_PATH));
    textRewriteWorker.addEventListener("message", onTextRewriteMessage);
  }
  return textRewriteWorker;
}

/**
 * Once per page life, after the first document has loaded: creates the
 * redaction worker when idle (at most 4 s), else after 1.2 s. Skipped while
 * the worker's script is not part of the build.
 */
export function scheduleRedactionWorkerWarmup() {
  if (redactionWarmupScheduled || !REDACTION_WORKER_STAGED) return;
  redactionWarmupScheduled = true;
  const warm = () => {
    try {
      getRedactionWorker();
    } catch (error) {
      console.warn("The redaction worker could not be started:", error);
    }
  };
  if (typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(warm, { timeout: REDACTION_WARMUP_IDLE_TIMEOUT_MS });
  } else {
    setTimeout(warm, REDACTION_WARMUP_FALLBACK_DELAY_MS);
  }
}
