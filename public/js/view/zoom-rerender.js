// Sharp pages after a zoom: while the zoom changes the canvases keep their
// bitmaps stretched by CSS; once it has settled, the pages on screen are
// rendered again at the new scale. Requests are debounced, and a newer
// request makes an older re-render stop (the newest zoom wins).

import { getCurrentPdf } from "../state/loaded-state.js";
import {
  CSS_UNITS,
  devicePixelRatio,
  pageCanvasRenderParams,
  renderPdfPageOnCanvas,
  sizeCanvasBitmap,
} from "../render/canvas-render.js";
import { enqueueLazyPdfCanvasRender } from "../render/lazy-canvas.js";
import { setCssSize } from "../render/page-box.js";
import { cappedBitmapSize } from "../render/canvas-cap.js";
import { originalPageOf, pageBoxes, pageCanvas } from "./page-area.js";
import { getCurrentZoom } from "../state/view-state.js";

export const ZOOM_RERENDER_DELAY_MS = 100;

const rerender = { timer: null, generation: 0 };

/**
 * Schedules the re-render of the visible pages at the current zoom after
 * `delay` ms (0 after a lazy render that finished at a stale zoom). Every
 * call supersedes the previous ones.
 */
export function scheduleRerenderPagesAtZoom(delay = ZOOM_RERENDER_DELAY_MS) {
  rerender.generation += 1;
  const generation = rerender.generation;
  const zoom = getCurrentZoom();
  clearTimeout(rerender.timer);
  rerender.timer = setTimeout(() => {
    rerender.timer = null;
    rerenderPagesAtZoom(zoom, generation);
  }, delay);
}

function overlapsWindowVertically(box) {
  const rect = box.getBoundingClientRect();
  return rect.bottom > 0 && rect.top < window.innerHeight;
}

const isCurrent = (generation) => generation === rerender.generation;

// A canvas whose bitmap already has the size of `bitmap` was drawn at this
// scale (by the load, a lazy render or an earlier re-render): nothing to sharpen.
function hasBitmapOf(canvas, bitmap) {
  const size = cappedBitmapSize(bitmap.width, bitmap.height);
  return canvas.width === size.width && canvas.height === size.height;
}

async function rerenderPage(pdf, box, zoom, generation) {
  const canvas = pageCanvas(box);
  const original = originalPageOf(box);
  if (!canvas || box.dataset.isBlank === "true" || !(original >= 1 && original <= pdf.numPages)) return;
  try {
    const page = await pdf.getPage(original);
    if (!isCurrent(generation) || !box.isConnected) return;
    const rotation = Number(box.querySelector(".textLayer")?.dataset.mainRotation ?? page.rotate) || 0;
    const bitmap = page.getViewport({ scale: CSS_UNITS * zoom * devicePixelRatio(), rotation });
    if (box.dataset.canvasRenderState === "rendered" && hasBitmapOf(canvas, bitmap)) return;
    const css = page.getViewport({ scale: CSS_UNITS * zoom, rotation });
    await renderPdfPageOnCanvas(page, canvas, pageCanvasRenderParams(bitmap), () => {
      sizeCanvasBitmap(canvas, bitmap);
      canvas.dataset.baseWidth = String(css.width / zoom);
      canvas.dataset.baseHeight = String(css.height / zoom);
      // The zoom may have moved on while this render waited its turn; the
      // page keeps the size of the zoom in force and shows this bitmap stretched.
      const shown = getCurrentZoom();
      setCssSize(
        [canvas, box, box.querySelector(".canvasWrapper")],
        (css.width / zoom) * shown,
        (css.height / zoom) * shown,
      );
    });
  } catch (error) {
    console.error(`Failed to re-render page ${box.dataset.pageNum}`, error);
  }
}

/**
 * Renders again, at `zoom`, every page box that overlaps the window
 * vertically and whose bitmap is not already of that scale, in display order; stops as soon as a request newer than
 * `generation` exists. Pending lazy pages are queued for their lazy render
 * (which uses the current zoom); pages being rendered are left alone.
 */
export async function rerenderPagesAtZoom(zoom, generation) {
  const pdf = getCurrentPdf();
  if (!pdf) return;
  for (const box of pageBoxes()) {
    if (!isCurrent(generation)) return;
    if (!overlapsWindowVertically(box)) continue;
    const state = box.dataset.canvasRenderState;
    if (state === "pending") enqueueLazyPdfCanvasRender(box);
    else if (state !== "rendering") await rerenderPage(pdf, box, zoom, generation);
  }
}
