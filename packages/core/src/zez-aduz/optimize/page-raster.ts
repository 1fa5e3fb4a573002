// What rasterisation asks of a page renderer. The renderer itself draws on a
// canvas and lives with the browser-only modules; the optimizer's caller
// hands it in.

export interface RgbaPageRender {
  width: number;
  height: number;
  rgba: Uint8Array;
}

/**
 * Renders page `pageNumber` (from 1) of `pdfBytes` at `scale`; the
 * rasterisation's view of the renderer. A render that passes the caller's
 * page time limit rejects with a PageRenderTimeout.
 */
export type PageRgbaRenderer = (pdfBytes: Uint8Array, pageNumber: number, scale: number) => Promise<RgbaPageRender>;

/** A page render that passed the page time limit and was stopped. */
export class PageRenderTimeout extends Error {
  constructor(limitMs: number) {
    super(`The page render took longer than ${Math.round(limitMs / 1000)} s and was stopped.`);
    this.name = "PageRenderTimeout";
  }
}

/** Most pixels one render may have (a 300 x 300 inch page at scale 1.5 would be 2 GB of RGBA). */
export const MAX_RENDER_PIXELS = 40_000_000;

/** The failure of a rasterisation that was given no renderer. */
export const NO_PAGE_RENDERER_MESSAGE = "No page renderer is available for zez-aduz optimize rasterisation.";
