// The optimizer's entry in the webview.

import { type OptimizeOptions, type OptimizeResult, optimizePdfStructurally } from "../optimize/optimize";
import { installBrowserBufferFacility } from "./buffer";
import type { PageRgbaRenderer } from "../optimize/page-raster";
import { renderPdfPageToRgba } from "./page-render";

/** The webview entry's options: the optimizer's, the page time limit of each raster render, and who hears of each render. */
export interface BrowserOptimizeOptions extends OptimizeOptions {
  /** Longest time one raster render may take; past it the page is kept as drawn. */
  pageWorkTimeoutMs?: number;
  /** Told "start" before each raster render and "end" after it, so the page can end a worker stuck in one. */
  onPageRender?: (state: "start" | "end") => void;
}

/**
 * Makes sure the global byte buffer the JPEG codec needs exists, then runs
 * the optimizer (`optimizePdfStructurally`) on the bytes.
 */
export async function optimizePdfStructurallyBrowser(
  inputBytes: Uint8Array | ArrayBuffer,
  options: BrowserOptimizeOptions,
): Promise<OptimizeResult> {
  installBrowserBufferFacility();
  const { pageWorkTimeoutMs, onPageRender, ...optimizeOptions } = options;
  const renderPage: PageRgbaRenderer = async (bytes, pageNumber, scale) => {
    onPageRender?.("start");
    try {
      return await renderPdfPageToRgba(bytes, pageNumber, scale, undefined, pageWorkTimeoutMs);
    } finally {
      onPageRender?.("end");
    }
  };
  return optimizePdfStructurally(inputBytes, optimizeOptions, { renderPage });
}
