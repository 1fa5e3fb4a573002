// Measuring a text in a font with a canvas 2D context, for sizing text boxes
// to their content. The context is passed in, so the measuring runs on any
// context-like object.

// Room for the caret and the box's border beside the widest line, and below the last.
const WIDTH_PADDING = 10;
const HEIGHT_PADDING = 4;
// Descent as a share of the size when the context does not report one.
const DEFAULT_DESCENT_RATIO = 0.2;
const LINE_BREAK = /\r\n|\r|\n/;

function finite(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/**
 * Width and height of a text in CSS px, measured with `context` (anything
 * with a `font` property and `measureText`, as a canvas 2D context).
 *
 * width: the widest line (lines split at line breaks) rounded up, plus 10;
 * height: (ascent + descent of "M" in the font; the size and 0.2 × the size
 * where the context reports none) × the number of lines, rounded up, plus 4.
 * An empty text is one empty line. Throws only what the context throws.
 */
export function measureTextMetricsWith(
  context,
  text,
  fontFamily,
  fontSize,
  fontWeight = "normal",
  fontStyle = "normal",
) {
  context.font = `${fontStyle} ${fontWeight} ${fontSize}px ${fontFamily}`;
  const lines = String(text ?? "").split(LINE_BREAK);
  const widest = Math.max(...lines.map((line) => finite(context.measureText(line).width) ?? 0));
  const probe = context.measureText("M");
  const ascent = finite(probe.fontBoundingBoxAscent) ?? fontSize;
  const descent = finite(probe.fontBoundingBoxDescent) ?? fontSize * DEFAULT_DESCENT_RATIO;
  return {
    width: Math.ceil(widest) + WIDTH_PADDING,
    height: Math.ceil((ascent + descent) * lines.length) + HEIGHT_PADDING,
  };
}

/**
 * Makes `measureTextMetrics(text, fontFamily, fontSize, fontWeight, fontStyle)`
 * over one context that `createContext()` makes on first use and keeps.
 */
export function createTextMeasurer(createContext) {
  let context = null;
  return function measureTextMetrics(text, fontFamily, fontSize, fontWeight = "normal", fontStyle = "normal") {
    context ??= createContext();
    return measureTextMetricsWith(context, text, fontFamily, fontSize, fontWeight, fontStyle);
  };
}
