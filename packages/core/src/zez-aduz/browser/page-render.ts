// Rendering one page to RGBA pixels with pdf.js inside the compression
// worker: the library's worker code is loaded into the same thread (no
// nested worker), glyphs are drawn as paths (no font faces in a worker),
// and the canvas is an OffscreenCanvas.

import { PdfEngineError } from "../contracts/engine-error";
import { MAX_RENDER_PIXELS, PageRenderTimeout, type RgbaPageRender } from "../optimize/page-raster";
import {
  createPdfJsDocumentOpener,
  loadBrowserPdfJsModule,
  type PdfJsDocumentOpener,
  type PdfJsModule,
} from "../document/pdfjs-opener";
// The library's worker module, loaded here as a plain module.
import { PDFJS_WORKER_PATH as PDFJS_WORKER_MODULE_URL } from "../document/served-paths";

export const CANVAS_UNAVAILABLE_MESSAGE =
  "Canvas-backed PDF.js rendering is unavailable for zez-aduz optimize in this browser.";
export const CONTEXT_UNAVAILABLE_MESSAGE = "Unable to acquire a 2D canvas context for zez-aduz optimize rendering.";

/** Resources the library fetches while parsing, from the embedded store. */
const PDFJS_RESOURCE_OPTIONS = Object.freeze({
  cMapUrl: "/web/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/web/standard_fonts/",
  wasmUrl: "/web/wasm/",
  iccUrl: "/web/iccs/",
});
// AnnotationMode.DISABLE: the render copy has no annotations, and none are drawn.
const ANNOTATIONS_DISABLED = 0;

type Canvas2D = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;
interface CanvasAndContext {
  canvas: OffscreenCanvas | HTMLCanvasElement | null;
  context: Canvas2D | null;
}

function createCanvas(width: number, height: number): OffscreenCanvas | HTMLCanvasElement {
  if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height);
  if (typeof document !== "undefined" && typeof document.createElement === "function") {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  throw new PdfEngineError(CANVAS_UNAVAILABLE_MESSAGE);
}

function contextOf(canvas: OffscreenCanvas | HTMLCanvasElement): Canvas2D {
  const context = canvas.getContext("2d", { willReadFrequently: true }) as Canvas2D | null;
  if (!context) throw new PdfEngineError(CONTEXT_UNAVAILABLE_MESSAGE);
  return context;
}

/** The canvases pdf.js makes for itself (patterns, groups, masks), of the same kind. */
class OptimizeCanvasFactory {
  create(width: number, height: number): CanvasAndContext {
    if (width <= 0 || height <= 0) throw new PdfEngineError("Invalid canvas size");
    const canvas = createCanvas(width, height);
    return { canvas, context: contextOf(canvas) };
  }

  reset(entry: CanvasAndContext, width: number, height: number): void {
    if (!entry.canvas) throw new PdfEngineError("Canvas is not specified");
    entry.canvas.width = width;
    entry.canvas.height = height;
  }

  destroy(entry: CanvasAndContext): void {
    if (!entry.canvas) return;
    entry.canvas.width = 0;
    entry.canvas.height = 0;
    entry.canvas = null;
    entry.context = null;
  }
}

/** SVG filters need a document; without one every filter is left out, as the library's base factory does. */
class NoFilterFactory {
  addFilter(): string {
    return "none";
  }
  addHCMFilter(): string {
    return "none";
  }
  addAlphaFilter(): string {
    return "none";
  }
  addLuminosityFilter(): string {
    return "none";
  }
  addHighlightHCMFilter(): string {
    return "none";
  }
  destroy(): void {}
}

let sameThreadModule: Promise<PdfJsModule> | undefined;

/**
 * The staged library with its worker code loaded into this thread, so that
 * documents open without a worker of their own. The worker module, when
 * evaluated in a worker, takes over the thread's message port and posts a
 * greeting to the page; its entry point is hidden while it loads, since
 * this thread's port belongs to the compression worker's own messages.
 */
export function loadSameThreadPdfJsModule(): Promise<PdfJsModule> {
  sameThreadModule ??= (async () => {
    const scope = globalThis as { pdfjsWorker?: unknown; postMessage?: unknown };
    if (!scope.pdfjsWorker) {
      // A worker's global holds postMessage as its own property: it is
      // shadowed for the import and its own descriptor put back after.
      const own = typeof document === "undefined" ? Object.getOwnPropertyDescriptor(scope, "postMessage") : undefined;
      const inherited = typeof scope.postMessage === "function" && typeof document === "undefined" && !own;
      if (own || inherited)
        Object.defineProperty(scope, "postMessage", { value: undefined, configurable: true, writable: true });
      try {
        const specifier = PDFJS_WORKER_MODULE_URL;
        const workerModule = await import(/* @vite-ignore */ specifier);
        scope.pdfjsWorker ??= workerModule;
      } finally {
        if (own) Object.defineProperty(scope, "postMessage", own);
        else if (inherited) delete scope.postMessage;
      }
    }
    return loadBrowserPdfJsModule();
  })().catch((error) => {
    sameThreadModule = undefined;
    throw error;
  });
  return sameThreadModule;
}

const sameThreadOpener: PdfJsDocumentOpener = createPdfJsDocumentOpener(loadSameThreadPdfJsModule);

/**
 * Opens `pdfBytes` with pdf.js (its own worker disabled), renders page
 * `pageNumber` at `scale` on a canvas of ceil(width) x ceil(height) pixels
 * (at least 1 x 1, white behind) and answers its RGBA pixels. The document
 * is destroyed afterwards in every case. Fails with the canvas sentences
 * above, with "... pixels is larger than the render limit" for a page past
 * `MAX_RENDER_PIXELS`, with a PageRenderTimeout when the render passes
 * `timeoutMs` (the library's work is then stopped with its document), and
 * with the library's errors.
 */
export async function renderPdfPageToRgba(
  pdfBytes: Uint8Array,
  pageNumber: number,
  scale: number,
  opener: PdfJsDocumentOpener = sameThreadOpener,
  timeoutMs: number = Number.POSITIVE_INFINITY,
): Promise<RgbaPageRender> {
  const task = await opener(pdfBytes, {
    ...PDFJS_RESOURCE_OPTIONS,
    disableFontFace: true,
    isEvalSupported: false,
    useWorkerFetch: false,
    CanvasFactory: OptimizeCanvasFactory as never,
    FilterFactory: NoFilterFactory as never,
  });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    if (Number.isFinite(timeoutMs)) timer = setTimeout(() => reject(new PageRenderTimeout(timeoutMs)), timeoutMs);
  });
  try {
    return await Promise.race([renderOpened(task.promise, pageNumber, scale), limit]);
  } finally {
    clearTimeout(timer);
    await task.destroy();
  }
}

async function renderOpened(
  opened: Promise<import("pdfjs-dist").PDFDocumentProxy>,
  pageNumber: number,
  scale: number,
): Promise<RgbaPageRender> {
  {
    const pdf = await opened;
    const page = await pdf.getPage(pageNumber);
    const viewport = page.getViewport({ scale });
    const width = Math.max(1, Math.ceil(viewport.width));
    const height = Math.max(1, Math.ceil(viewport.height));
    if (width * height > MAX_RENDER_PIXELS) {
      throw new PdfEngineError(`A render of ${width} x ${height} pixels is larger than the render limit.`);
    }
    const canvas = createCanvas(width, height);
    const context = contextOf(canvas);
    await page.render({
      canvasContext: context as CanvasRenderingContext2D,
      canvas: canvas as HTMLCanvasElement,
      viewport,
      annotationMode: ANNOTATIONS_DISABLED,
    }).promise;
    const pixels = context.getImageData(0, 0, width, height).data;
    return { width, height, rgba: new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.length) };
  }
}
