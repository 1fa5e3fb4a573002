// The served paths the page starts its workers from, each with the version
// query that makes the webview fetch a new copy when the file changes. The
// engine workers load their engine bundles with the version of their own
// path, so the engine version is written here alone. A leaf: imports
// nothing, so every module of the page may import it.

/** The version of the engine workers and of the engine bundles they load. */
export const ENGINE_VERSION = "2026-10-16-qa1";

/** The rendering library's worker (a module worker). */
export const PDFJS_WORKER_PATH = "/pdf.worker.mjs?v=2";

/** The redaction worker (a classic worker). */
export const REDACTION_WORKER_PATH = `/redaction-worker.js?v=${ENGINE_VERSION}`;

/** The text-rewrite worker (a classic worker). */
export const TEXT_REWRITE_WORKER_PATH = `/pdf_worker.js?v=${ENGINE_VERSION}`;

/** The decryption worker (a classic worker), one for each protected file read. */
export const DECRYPTION_WORKER_PATH = `/decryption-worker.js?v=${ENGINE_VERSION}`;

/** The compression worker (a module worker). */
export const COMPRESSION_WORKER_PATH = "/lib/background-worker.js?v=2026-10-06-1";
