// The optimizer's entry in the webview.

import { type OptimizeOptions, type OptimizeResult, optimizePdfStructurally } from "../optimize/optimize";
import { installBrowserBufferFacility } from "./buffer";
import { renderPdfPageToRgba } from "./page-render";

/**
 * Makes sure the global byte buffer the JPEG codec needs exists, then runs
 * the optimizer (`optimizePdfStructurally`) on the bytes.
 */
export async function optimizePdfStructurallyBrowser(
  inputBytes: Uint8Array | ArrayBuffer,
  options: OptimizeOptions,
): Promise<OptimizeResult> {
  installBrowserBufferFacility();
  return optimizePdfStructurally(inputBytes, options, { renderPage: renderPdfPageToRgba });
}
