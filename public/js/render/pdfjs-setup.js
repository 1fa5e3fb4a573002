// The rendering library (pdf.js, read from the global the page head's module
// build sets), its document options, and its one worker: created early as a
// module worker and installed as the library's shared worker port, so every
// document any part of the page opens uses that one worker.

import { MAX_CANVAS_PIXELS } from "./canvas-cap.js";
import { PDFJS_WORKER_PATH as WORKER_URL } from "../served-paths.js";

const WARMUP_IDLE_TIMEOUT_MS = 2500;
const WARMUP_FALLBACK_DELAY_MS = 900;

/** Most pixels of one image the library decodes; larger images are left out of the page. */
export const MAX_IMAGE_PIXELS = 8192 * 8192;
const BYTES_PER_PIXEL = 4;

/**
 * Resources the library fetches while parsing, from the embedded store.
 * `isEvalSupported` is off because the page's policy allows no eval. The
 * image and canvas limits keep a hostile file from making the library
 * decode or draw more than the page canvases can show.
 */
export const PDFJS_DOCUMENT_ASSET_OPTIONS = Object.freeze({
  cMapUrl: "/web/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/web/standard_fonts/",
  wasmUrl: "/web/wasm/",
  isEvalSupported: false,
  maxImageSize: MAX_IMAGE_PIXELS,
  canvasMaxAreaInBytes: MAX_CANVAS_PIXELS * BYTES_PER_PIXEL,
});

/** The library's namespace, or null when its module failed to load. */
export function getPdfjsLib() {
  return window.pdfjsLib ?? null;
}

/**
 * The asset options merged with the caller's `options` (the caller's keys
 * win); the argument for every `getDocument` call of the page.
 */
export function createPdfJsDocumentOptions(options = {}) {
  return { ...PDFJS_DOCUMENT_ASSET_OPTIONS, ...options };
}

/**
 * Points the library at its worker script, for the case where the shared
 * worker could not be created and the library starts a worker of its own.
 */
export function installPdfJsWorkerSource() {
  const lib = getPdfjsLib();
  if (lib) lib.GlobalWorkerOptions.workerSrc = WORKER_URL;
}

let warmWorker = null;
let warmupScheduled = false;

/**
 * Creates the rendering worker once and installs it as the library's shared
 * worker port. A failure is ignored: the library then starts its own worker.
 * Answers the worker, or null.
 */
export function ensurePdfJsWorkerWarm() {
  const lib = getPdfjsLib();
  if (warmWorker || !lib) return warmWorker;
  try {
    warmWorker = new Worker(WORKER_URL, { type: "module" });
    lib.GlobalWorkerOptions.workerPort = warmWorker;
  } catch (error) {
    console.warn("The rendering worker could not be started early:", error);
    warmWorker = null;
  }
  return warmWorker;
}

/**
 * Ends the shared worker (also when it is stuck in a long computation:
 * terminating stops it at once) and installs a new one as the library's
 * shared worker port. Documents opened on the old worker are dead
 * afterwards and must be opened again. `stuck` lists the documents (or
 * loading tasks) found stuck: one that runs on a worker of the library's
 * own, started because the shared worker could not be created, has that
 * worker ended too, since the library ends it only once a stuck worker
 * answers. Answers the new worker, or null.
 */
export function replacePdfJsWorker(stuck = []) {
  const lib = getPdfjsLib();
  const old = warmWorker;
  warmWorker = null;
  if (lib && lib.GlobalWorkerOptions.workerPort === old) lib.GlobalWorkerOptions.workerPort = null;
  old?.terminate();
  for (const entry of stuck) {
    const own = (entry?.loadingTask ?? entry)?._worker;
    if (own && own.port !== old && typeof own.destroy === "function") own.destroy();
  }
  return ensurePdfJsWorkerWarm();
}

/** Once per page life: warms the worker when the webview is idle (at most 2.5 s), else after 0.9 s. */
export function schedulePdfJsWorkerWarmup() {
  if (warmupScheduled) return;
  warmupScheduled = true;
  if (typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(() => ensurePdfJsWorkerWarm(), { timeout: WARMUP_IDLE_TIMEOUT_MS });
  } else {
    setTimeout(ensurePdfJsWorkerWarm, WARMUP_FALLBACK_DELAY_MS);
  }
}
