// The largest bitmap a page canvas may get. Browsers refuse (or silently
// blank) canvases beyond a few tens of millions of pixels or a side of
// 32767 px; a page at a high zoom keeps its CSS size and shows a capped
// bitmap stretched instead. A leaf module.

/** Most pixels of one page canvas (4096 x 4096). */
export const MAX_CANVAS_PIXELS = 4096 * 4096;
/** Longest side of one page canvas. */
export const MAX_CANVAS_SIDE = 32767;

/**
 * The factor (at most 1) by which a bitmap of `width` x `height` pixels
 * must shrink to stay within MAX_CANVAS_PIXELS and MAX_CANVAS_SIDE.
 * Unusable sizes answer 1.
 */
export function canvasCapFactor(width, height) {
  if (!(width > 0) || !(height > 0)) return 1;
  const byArea = Math.sqrt(MAX_CANVAS_PIXELS / (width * height));
  const bySide = MAX_CANVAS_SIDE / Math.max(width, height);
  return Math.min(1, byArea, bySide);
}

/**
 * The bitmap size for a viewport of `width` x `height` pixels: rounded up
 * (at least 1 x 1) when it fits, else shrunk by `canvasCapFactor` and
 * rounded down, so the result never exceeds the cap. Answers {width,
 * height, factor}.
 */
export function cappedBitmapSize(width, height) {
  const factor = canvasCapFactor(width, height);
  const round = factor < 1 ? Math.floor : Math.ceil;
  return {
    width: Math.max(1, round(width * factor)),
    height: Math.max(1, round(height * factor)),
    factor,
  };
}
