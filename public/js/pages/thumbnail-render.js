// Drawing one thumbnail canvas: the grey placeholder before its render, a
// white blank page, or the page itself at a fifth of its size in points,
// through the canvas's render queue so it never races a page render.

import { pageCanvasRenderParams, renderPdfPageOnCanvas, sizeCanvasBitmap } from "../render/canvas-render.js";
import { elementMaps } from "../elements/element-maps.js";
import { withinPageLimit } from "../render/page-limit.js";
import { totalRotation } from "../render/rotation.js";

/** Scale of a thumbnail: points to thumbnail pixels. */
export const THUMBNAIL_SCALE = 0.2;
const PLACEHOLDER_WIDTH = 120;
const PLACEHOLDER_HEIGHT = 160;
const PLACEHOLDER_INSET = 8;
const PLACEHOLDER_COLOR = "#e5e7eb";
const PAGE_COLOR = "#ffffff";

/** Draws the placeholder: a 120 x 160 white canvas with a grey rectangle inset by 8 px. */
export function drawPlaceholder(canvas) {
  canvas.width = PLACEHOLDER_WIDTH;
  canvas.height = PLACEHOLDER_HEIGHT;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = PAGE_COLOR;
  context.fillRect(0, 0, PLACEHOLDER_WIDTH, PLACEHOLDER_HEIGHT);
  context.fillStyle = PLACEHOLDER_COLOR;
  context.fillRect(
    PLACEHOLDER_INSET,
    PLACEHOLDER_INSET,
    PLACEHOLDER_WIDTH - 2 * PLACEHOLDER_INSET,
    PLACEHOLDER_HEIGHT - 2 * PLACEHOLDER_INSET,
  );
}

/** Sizes `canvas` to a blank page of `widthPoints` x `heightPoints` at thumbnail scale and fills it white. */
export function drawBlankThumbnail(canvas, widthPoints, heightPoints) {
  canvas.width = Math.max(1, Math.round(widthPoints * THUMBNAIL_SCALE));
  canvas.height = Math.max(1, Math.round(heightPoints * THUMBNAIL_SCALE));
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = PAGE_COLOR;
  context.fillRect(0, 0, canvas.width, canvas.height);
}

/**
 * Renders original page `original` of `pdf` (a library document) on the
 * thumbnail `canvas` at scale 0.2, turned by the page's own rotation plus
 * `userRotation` (default: the stored one). Resolves true when drawn,
 * false when a newer render of the canvas superseded it or `isStale()`
 * turned true first; rejects when the library fails or does not hand over
 * the page within the page limit.
 * @param {any} pdf
 * @param {number} original
 * @param {HTMLCanvasElement} canvas
 * @param {{userRotation?: number, isStale?: () => boolean}} [options]
 * @returns {Promise<boolean>}
 */
export async function renderThumbnail(pdf, original, canvas, { userRotation, isStale = () => false } = {}) {
  const page = await withinPageLimit(pdf.getPage(original));
  if (isStale()) return false;
  const turn = userRotation ?? elementMaps.pageRotations.get(original) ?? 0;
  const viewport = page.getViewport({ scale: THUMBNAIL_SCALE, rotation: totalRotation(page.rotate, turn) });
  return renderPdfPageOnCanvas(page, canvas, pageCanvasRenderParams(viewport), () =>
    sizeCanvasBitmap(canvas, viewport),
  );
}
