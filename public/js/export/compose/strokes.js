// Text markup and pen strokes on an output page: highlights as translucent
// rectangles, strike-through and underline as lines along the marked text,
// pen strokes as round-capped lines through their points, placed where the
// editor shows them.

import { hexToRgb01, markupColor } from "./colors.js";

// Markup lines are two displayed pixels thick at the zoom of the export.
const MARKUP_LINE_PX = 2;
// The drawing's node is its box grown by this margin on every side (base px).
const DRAWING_MARGIN = 10;
const DEFAULT_STROKE = 3;

const rgbOf = (PDFLib, { r, g, b }) => PDFLib.rgb(r, g, b);

function drawMarkupRect(rect, type, style, context) {
  const { page, placement } = context;
  const x = Number(rect.x) || 0;
  const y = Number(rect.y) || 0;
  const w = Number(rect.width) || 0;
  const h = Number(rect.height) || 0;
  if (type === "highlight") {
    page.drawRectangle({ ...placement.rect(x, y, w, h), color: style.color, opacity: style.opacity, borderWidth: 0 });
    return;
  }
  const lineY = type === "strikethrough" ? y + h / 2 : y + h;
  page.drawLine({
    start: placement.point(x, lineY),
    end: placement.point(x + w, lineY),
    thickness: style.thickness,
    color: style.color,
  });
}

/**
 * Draws the markup `records` (`highlightData` with `rects`) of one output
 * page. `context` holds {page, PDFLib, placement, zoom}. Throws what the
 * drawing throws.
 */
export function drawMarkup(records, context) {
  const { PDFLib, placement, zoom } = context;
  for (const record of records) {
    if (!Array.isArray(record.rects)) continue;
    const type = record.type || "highlight";
    const { color, opacity } = markupColor(record.color);
    const style = { color: rgbOf(PDFLib, color), opacity, thickness: (MARKUP_LINE_PX / zoom) * placement.scale };
    for (const rect of record.rects) drawMarkupRect(rect, type, style, context);
  }
}

/**
 * Where the editor shows each point of a stroke: the points are drawn
 * relative to their own bounds into the record's box (grown by the node's
 * margin), so a moved or resized stroke keeps its shown place. Base px.
 */
export function placedStrokePoints(record) {
  const points = record.paths;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const pw = Math.max(Math.max(...xs) - minX, 1);
  const ph = Math.max(Math.max(...ys) - minY, 1);
  const x = Number.isFinite(record.x) ? record.x : minX;
  const y = Number.isFinite(record.y) ? record.y : minY;
  const width = Number.isFinite(record.width) ? record.width : pw;
  const height = Number.isFinite(record.height) ? record.height : ph;
  const m = DRAWING_MARGIN;
  return points.map((p) => ({
    x: x - m + ((p.x - minX + m) * (width + 2 * m)) / (pw + 2 * m),
    y: y - m + ((p.y - minY + m) * (height + 2 * m)) / (ph + 2 * m),
  }));
}

/**
 * Draws the pen strokes `records` (`drawingData`) of one output page.
 * `context` holds {page, PDFLib, placement}. Throws what the drawing throws.
 */
export function drawStrokes(records, context) {
  const { page, PDFLib, placement } = context;
  for (const record of records) {
    if (!Array.isArray(record.paths) || record.paths.length < 2) continue;
    const color = rgbOf(PDFLib, hexToRgb01(record.color));
    const thickness = (Number(record.strokeWidth) || DEFAULT_STROKE) * placement.scale;
    const points = placedStrokePoints(record).map((p) => placement.point(p.x, p.y));
    for (let index = 1; index < points.length; index++) {
      page.drawLine({
        start: points[index - 1],
        end: points[index],
        thickness,
        color,
        lineCap: PDFLib.LineCapStyle.Round,
      });
    }
  }
}
