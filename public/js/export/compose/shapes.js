// Shapes on an output page: rectangles and circles inside their borders,
// lines and arrows between their ends, in the record's colours.

import { hexToRgb01, normalizeHexColor } from "./colors.js";

const DEFAULT_BORDER = "#3498db";
const DEFAULT_STROKE = 2;
// An arrow's head lines: 10 base px long, 30 degrees off the shaft.
const ARROW_HEAD_LENGTH = 10;
const ARROW_HEAD_ANGLE = Math.PI / 6;

const colorOf = (PDFLib, hex) => {
  const { r, g, b } = hexToRgb01(hex);
  return PDFLib.rgb(r, g, b);
};

function drawBox(record, style, context) {
  const { page, placement } = context;
  // Neither border nor fill shows nothing (the library would paint it black).
  if (!style.border && !style.fill) return;
  const box = placement.rect(
    Number(record.x) || 0,
    Number(record.y) || 0,
    Number(record.width) || 0,
    Number(record.height) || 0,
  );
  const inset = style.border ? style.thickness : 0;
  const paint = {
    borderWidth: style.border ? style.thickness : 0,
    ...(style.border ? { borderColor: style.borderColor } : {}),
    ...(style.fill ? { color: style.fillColor } : {}),
  };
  if (record.type === "circle") {
    page.drawEllipse({
      x: box.x + box.width / 2,
      y: box.y + box.height / 2,
      xScale: Math.max(0, (box.width - inset) / 2),
      yScale: Math.max(0, (box.height - inset) / 2),
      ...paint,
    });
    return;
  }
  page.drawRectangle({
    x: box.x + inset / 2,
    y: box.y + inset / 2,
    width: Math.max(0, box.width - inset),
    height: Math.max(0, box.height - inset),
    ...paint,
  });
}

function drawLineShape(record, style, context) {
  const { page, placement } = context;
  const start = placement.point(Number(record.startX) || 0, Number(record.startY) || 0);
  const end = placement.point(Number(record.endX) || 0, Number(record.endY) || 0);
  const line = { thickness: style.thickness, color: style.borderColor };
  page.drawLine({ start, end, ...line });
  if (record.type !== "arrow") return;
  const theta = Math.atan2(end.y - start.y, end.x - start.x);
  const length = ARROW_HEAD_LENGTH * placement.scale;
  for (const side of [-ARROW_HEAD_ANGLE, ARROW_HEAD_ANGLE]) {
    const tip = { x: end.x - length * Math.cos(theta + side), y: end.y - length * Math.sin(theta + side) };
    page.drawLine({ start: end, end: tip, ...line });
  }
}

/**
 * Draws the shapes `records` (`shapeData`) of one output page. The border
 * is on unless `hasBorder` is false, the fill only when `hasFill` is true;
 * unreadable colours fall back to the default blue (the fill to the
 * border's colour). `context` holds {page, PDFLib, placement}. Throws what
 * the drawing throws.
 */
export function drawShapes(records, context) {
  const { PDFLib, placement } = context;
  for (const record of records) {
    const borderHex = normalizeHexColor(record.borderColor ?? record.color, DEFAULT_BORDER);
    const style = {
      border: record.hasBorder !== false,
      fill: record.hasFill === true,
      borderColor: colorOf(PDFLib, borderHex),
      fillColor: colorOf(PDFLib, normalizeHexColor(record.fillColor, borderHex)),
      thickness: (Number(record.strokeWidth) || DEFAULT_STROKE) * placement.scale,
    };
    if (record.type === "line" || record.type === "arrow") drawLineShape(record, style, context);
    else drawBox(record, style, context);
  }
}
