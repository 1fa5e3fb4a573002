// Trimming the signature pad: the ink's bounding box in pixels, grown by a
// margin on each side, copied onto a canvas of its own.

/** Transparent pixels kept around the ink on each side. */
export const TRIM_MARGIN = 10;

/**
 * The smallest box {left, top, width, height} (pixels) holding every pixel
 * of RGBA `data` (`width` × `height`) whose alpha is not 0, or null when
 * there is none.
 */
export function inkBounds(data, width, height) {
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y += 1) {
    const row = y * width * 4;
    for (let x = 0; x < width; x += 1) {
      if (data[row + x * 4 + 3] === 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return null;
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

/**
 * A new canvas holding the ink of `canvas` with 10 transparent pixels on
 * each side (the copy starts 10 pixels above and left of the ink); a
 * canvas without ink gives a 1 × 1 empty canvas.
 */
export function trimCanvas(canvas) {
  const trimmed = document.createElement("canvas");
  const context = canvas.getContext("2d");
  const bounds = context
    ? inkBounds(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height)
    : null;
  if (!bounds) {
    trimmed.width = 1;
    trimmed.height = 1;
    return trimmed;
  }
  trimmed.width = bounds.width + 2 * TRIM_MARGIN;
  trimmed.height = bounds.height + 2 * TRIM_MARGIN;
  trimmed
    .getContext("2d")
    .drawImage(
      canvas,
      bounds.left - TRIM_MARGIN,
      bounds.top - TRIM_MARGIN,
      trimmed.width,
      trimmed.height,
      0,
      0,
      trimmed.width,
      trimmed.height,
    );
  return trimmed;
}
