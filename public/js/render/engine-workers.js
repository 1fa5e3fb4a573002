// The page's two engine workers, one of each for the life of the page,
// created on first use: the redaction worker and the text-rewrite worker.
// Their standing handlers keep every engine report; each request adds and
// removes its own listeners. A worker that reports an error event (its
// script failed to load, or it died) is dropped, so the next request starts
// a new one instead of waiting on a dead worker.

import { storeEngineReport } from "./engine-reports.js";
import { REDACTION_WORKER_PATH, TEXT_REWRITE_WORKER_PATH } from "../served-paths.js";
import { isDesktopApp } from "../wiring/classic-globals.js";

export { REDACTION_WORKER_PATH, TEXT_REWRITE_WORKER_PATH };
const REDACTION_WARMUP_IDLE_TIMEOUT_MS = 4000;
const REDACTION_WARMUP_FALLBACK_DELAY_MS = 1200;

/**
 * Which engines this build carries, the one switch of the page. The export
 * asks here before it hands work to an engine worker: a removal the user
 * asked for (edited text, queued personal data, a redaction box) must never
 * be dropped, so while its engine is missing the export refuses. The
 * compression levels of the download menu are offered only with the
 * optimizer, and the redaction worker is warmed up only with its engine: the
 * asset store would answer a missing worker script with the editor page.
 */
export const ENGINE_AVAILABILITY = Object.freeze({
  /** The text-rewrite worker and the edited-span list it needs. */
  textRewrite: true,
  /** The redaction worker. */
  rectRedact: true,
  /** The compression worker. */
  optimize: true,
});

let redactionWorker = null;
let textRewriteWorker = null;
let redactionWarmupScheduled = false;

/** A worker address, absolute with the page's origin under the desktop host. */
export function engineWorkerUrl(path) {
  return isDesktopApp() ? new URL(path, window.location.href).href : path;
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

// A classic worker from `path` with its standing message handler. On its
// first error event it is terminated and `forget` clears the cache that
// holds it; the request waiting on it sees the same event and fails.
function startEngineWorker(path, onMessage, forget) {
  const worker = new Worker(engineWorkerUrl(path));
  worker.addEventListener("message", onMessage);
  worker.addEventListener(
    "error",
    () => {
      forget(worker);
      worker.terminate();
    },
    { once: true },
  );
  return worker;
}

/** The redaction worker (a classic worker), created on first call and after an error event. */
export function getRedactionWorker() {
  if (!redactionWorker) {
    redactionWorker = startEngineWorker(REDACTION_WORKER_PATH, onRedactionMessage, (worker) => {
      if (redactionWorker === worker) redactionWorker = null;
    });
  }
  return redactionWorker;
}

/** The text-rewrite worker (a classic worker), created on first call and after an error event. */
export function getPdfWorker() {
  if (!textRewriteWorker) {
    textRewriteWorker = startEngineWorker(TEXT_REWRITE_WORKER_PATH, onTextRewriteMessage, (worker) => {
      if (textRewriteWorker === worker) textRewriteWorker = null;
    });
  }
  return textRewriteWorker;
}

/**
 * Once per page life, after the first document has loaded: creates the
 * redaction worker when idle (at most 4 s), else after 1.2 s. Skipped while
 * the redaction engine is not part of the build.
 */
export function scheduleRedactionWorkerWarmup({ availability = ENGINE_AVAILABILITY } = {}) {
  if (redactionWarmupScheduled || !availability.rectRedact) return;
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
