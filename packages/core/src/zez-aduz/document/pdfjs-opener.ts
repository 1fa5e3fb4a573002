// Opening PDF bytes in the rendering library (pdf.js) for text extraction,
// verification and rendering. Engines receive the opener as an argument, so
// the same code runs in the webview's workers and under Node (with
// pdfjs-dist's legacy build).

import type { DocumentInitParameters, PDFDocumentLoadingTask } from "pdfjs-dist/types/src/display/api";
import {
  PDFJS_MODULE_PATH as BROWSER_PDFJS_MODULE_URL,
  PDFJS_WORKER_PATH as BROWSER_PDFJS_WORKER_URL,
} from "./served-paths";

/** The part of the pdf.js module the engines use. */
export interface PdfJsModule {
  getDocument(source: DocumentInitParameters): PDFDocumentLoadingTask;
  GlobalWorkerOptions?: { workerSrc: string };
}

/** Options of one opening; `enableXfa` stays false unless the caller asks. */
export type PdfJsOpenOptions = Omit<DocumentInitParameters, "data">;

/** Most pixels of one image pdf.js decodes for an engine, as for the page's views. */
export const ENGINE_MAX_IMAGE_PIXELS = 8192 * 8192;

/**
 * The options every opening of outside bytes gets, whatever the caller
 * passes: no eval (the page's policy allows none and a font program must not
 * become code), XFA off unless asked, and at most `ENGINE_MAX_IMAGE_PIXELS`
 * decoded for one image. The caller's other options pass through.
 */
export function boundedPdfJsOptions<T extends { maxImageSize?: number; enableXfa?: boolean }>(
  options: T,
): T & {
  isEvalSupported: false;
  maxImageSize: number;
  enableXfa: boolean;
} {
  const asked = options.maxImageSize;
  const maxImageSize =
    typeof asked === "number" && asked > 0 ? Math.min(asked, ENGINE_MAX_IMAGE_PIXELS) : ENGINE_MAX_IMAGE_PIXELS;
  return { ...options, isEvalSupported: false, maxImageSize, enableXfa: options.enableXfa === true };
}

/** Answers pdf.js's loading task for a copy of `data`. */
export type PdfJsDocumentOpener = (
  data: Uint8Array | ArrayBuffer,
  options?: PdfJsOpenOptions,
) => Promise<PDFDocumentLoadingTask>;

let browserModulePromise: Promise<PdfJsModule> | undefined;

/**
 * Imports the staged pdf.js module once per worker (the promise is kept and
 * shared) and points it at the staged worker script when no worker script
 * is set. A failed import rejects every caller with the import's error.
 */
export function loadBrowserPdfJsModule(): Promise<PdfJsModule> {
  browserModulePromise ??= (async () => {
    // A variable specifier keeps the bundler from resolving the served path.
    const specifier = BROWSER_PDFJS_MODULE_URL;
    const pdfjs = (await import(/* @vite-ignore */ specifier)) as PdfJsModule;
    if (pdfjs.GlobalWorkerOptions && !pdfjs.GlobalWorkerOptions.workerSrc) {
      pdfjs.GlobalWorkerOptions.workerSrc = BROWSER_PDFJS_WORKER_URL;
    }
    return pdfjs;
  })();
  return browserModulePromise;
}

/**
 * An opener over the pdf.js module that `loadModule` answers. The bytes are
 * copied, because pdf.js may take ownership of the buffer it is given while
 * the caller keeps using its own.
 */
export function createPdfJsDocumentOpener(loadModule: () => Promise<PdfJsModule>): PdfJsDocumentOpener {
  return async (data, options = {}) => {
    const pdfjs = await loadModule();
    const copy = data instanceof Uint8Array ? data.slice() : new Uint8Array(data.slice(0));
    return pdfjs.getDocument({ ...boundedPdfJsOptions(options), data: copy });
  };
}

/** The engines' opener in the webview: the staged pdf.js module. */
export const openPdfJsDocument: PdfJsDocumentOpener = createPdfJsDocumentOpener(loadBrowserPdfJsModule);
