// The table extractor as the editor page serves it: the page's pdf.js when
// it has one, else the library's module next to this one, with the page's
// resource folders and image limit.

import { extractTablesWith, type PdfFileLike, type PdfjsLike } from "./table-extract";
import { defaultOptions, type TableExtractOptions, type TableExtractionResult } from "./table-options";
import { PDFJS_WORKER_PATH as WORKER_URL } from "../zez-aduz/document/served-paths";

export { defaultOptions };
export type { TableExtractOptions, TableExtractionResult };

// A variable, so the bundler leaves the library as the separate module it is.
const LIBRARY_URL = "./pdf.mjs";
const MAX_IMAGE_PIXELS = 8192 * 8192;

const DOCUMENT_OPTIONS = Object.freeze({
  cMapUrl: "/web/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/web/standard_fonts/",
  wasmUrl: "/web/wasm/",
  isEvalSupported: false,
  maxImageSize: MAX_IMAGE_PIXELS,
});

let ownLibrary: Promise<PdfjsLike> | null = null;

async function library(): Promise<PdfjsLike> {
  const pageLibrary = (globalThis as { pdfjsLib?: PdfjsLike }).pdfjsLib;
  if (pageLibrary) return pageLibrary;
  ownLibrary ??= import(new URL(LIBRARY_URL, import.meta.url).href).then((lib) => {
    lib.GlobalWorkerOptions.workerSrc = WORKER_URL;
    return lib as PdfjsLike;
  });
  return ownLibrary;
}

/**
 * The tables of `file` (a Blob or File whose type contains "pdf") with the
 * caller's options over `defaultOptions`. Failures reach `onError` and are
 * rethrown.
 */
export async function extractPDFTables(
  file: PdfFileLike | null | undefined,
  options: Partial<TableExtractOptions> = {},
): Promise<TableExtractionResult> {
  let lib: PdfjsLike;
  try {
    lib = await library();
  } catch (error) {
    ({ ...defaultOptions, ...options }).onError(error);
    throw error;
  }
  return extractTablesWith(lib, file, options, DOCUMENT_OPTIONS);
}
