// The compression worker, a module worker the page starts afresh for each
// compression. One request: {psDataURL, engineMode, compressionLevel,
// pageWorkTimeoutMs}, the PDF as an object URL. Posts {type: "pageRender",
// state: "start" | "end"} around each raster render of a page; answers an
// engine report, then either an object URL of the compressed PDF (a plain
// text) or {error}.

import { answerEngineRequest, COMPRESSION_WORKER_SHAPE } from "./zez-aduz/worker-entry.js?v=2026-10-06-1";
import "./import-once.js?v=2026-10-06-1";

/** The optimizer bundle, relative to this worker's own address. */
export const PDF_NEXT_OPTIMIZE_BUNDLE_URL = "./zez-aduz/optimize-browser.js?v=2026-10-06-1";

const OPTIMIZER_UNAVAILABLE_MESSAGE = "The structural PDF optimizer is unavailable.";
const WORKER_LEVELS = new Set(["prepress", "printer", "ebook", "screen"]);
const DEFAULT_WORKER_LEVEL = "ebook";
/** The optimizer level of each worker level; "ebook" is "high". */
const OPTIMIZER_LEVELS = Object.freeze({ prepress: "low", printer: "medium", ebook: "high", screen: "max" });

/** The four worker level names stay; anything else becomes "ebook". */
export function normalizeCompressionLevel(level) {
  return WORKER_LEVELS.has(level) ? level : DEFAULT_WORKER_LEVEL;
}

/** The optimizer level for a worker level, after normalising. */
export function mapCompressionLevel(level) {
  return OPTIMIZER_LEVELS[normalizeCompressionLevel(level)];
}

/**
 * The bytes behind the request's object URL. The URL is revoked once a
 * response came, successful or not; a failed response fails with its status.
 */
async function loadPdfBytes(url) {
  const response = await fetch(url);
  URL.revokeObjectURL(url);
  if (!response.ok) throw new Error(`Failed to load PDF data: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/** The optimizer bundle, imported at most once per worker (again only after a failed import). */
const loadOptimizerBundle = self.importOnce(() => import(PDF_NEXT_OPTIMIZE_BUNDLE_URL));

self.onmessage = (event) => {
  const startedAt = performance.now();
  const request = event.data ?? {};
  const facts = { inputBytes: 0, compressionLevel: normalizeCompressionLevel(request.compressionLevel) };
  answerEngineRequest({
    post: (message, transfer) => self.postMessage(message, transfer ?? []),
    shape: COMPRESSION_WORKER_SHAPE,
    facts,
    startedAt,
    now: () => performance.now(),
    call: async () => {
      const bytes = await loadPdfBytes(request.psDataURL);
      facts.inputBytes = bytes.length;
      const optimizer = await loadOptimizerBundle();
      if (typeof optimizer?.optimizePdfStructurallyBrowser !== "function")
        throw new Error(OPTIMIZER_UNAVAILABLE_MESSAGE);
      return optimizer.optimizePdfStructurallyBrowser(bytes, {
        level: mapCompressionLevel(request.compressionLevel),
        allowLargerOutput: false,
        pageWorkTimeoutMs: request.pageWorkTimeoutMs,
        // The page ends this worker when a render holds it past the page limit.
        onPageRender: (state) => self.postMessage({ type: "pageRender", state }),
      });
    },
  });
};
