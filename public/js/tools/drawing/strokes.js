// Pen strokes on a 2D context: the path through a stroke's points at a
// zoom, and the off-screen picture a saved stroke is shown as.

/** A drawing's picture is its stroke's box grown by this margin on every side (base px). */
export const DRAWING_MARGIN = 10;

/**
 * Strokes `points` (base px) on `context` in `colour` at `width` × `zoom`,
 * each point × `zoom`, with round caps and joins. Fewer than two points
 * draw nothing.
 */
export function redrawPath(context, points, colour, width, zoom = 1) {
  if (!context || !Array.isArray(points) || points.length < 2) return;
  context.save();
  context.beginPath();
  context.strokeStyle = colour;
  context.lineWidth = width * zoom;
  context.lineCap = "round";
  context.lineJoin = "round";
  points.forEach((point, index) => {
    if (index === 0) context.moveTo(point.x * zoom, point.y * zoom);
    else context.lineTo(point.x * zoom, point.y * zoom);
  });
  context.stroke();
  context.restore();
}

/** The least corner of `points` and their extent, at least 1 in each direction. */
export function strokeExtent(points) {
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(1, Math.max(...xs) - x), height: Math.max(1, Math.max(...ys) - y) };
}

/**
 * The PNG data URL of `record`'s stroke drawn off-screen: a canvas of
 * (extent + 20) in each direction at device-pixel scale, the points
 * shifted by (10 − least x, 10 − least y).
 */
export function strokePicture(record, ratio = globalThis.devicePixelRatio || 1) {
  const points = record.paths;
  const extent = strokeExtent(points);
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.ceil((extent.width + 2 * DRAWING_MARGIN) * ratio));
  canvas.height = Math.max(1, Math.ceil((extent.height + 2 * DRAWING_MARGIN) * ratio));
  const context = canvas.getContext("2d");
  context.scale(ratio, ratio);
  const shifted = points.map((point) => ({
    x: point.x - extent.x + DRAWING_MARGIN,
    y: point.y - extent.y + DRAWING_MARGIN,
  }));
  redrawPath(context, shifted, record.color, Number(record.strokeWidth) || 1);
  return canvas.toDataURL("image/png");
}
