// Where a placed shape goes, in base px: its default size by type, a
// click's or the visible centre's box, a drag's box; and the size a drag
// of its resize handle gives. No DOM.

/** The shape types, each with its button and its banner label. */
export const SHAPE_TOOLS = Object.freeze({
  rectangle: Object.freeze({ buttonId: "rectangle-mode", label: "a rectangle" }),
  circle: Object.freeze({ buttonId: "circle-mode", label: "a circle" }),
  line: Object.freeze({ buttonId: "line-mode", label: "a line" }),
  arrow: Object.freeze({ buttonId: "arrow-mode", label: "an arrow" }),
});

/** A dragged shape is at least this wide (and, but for lines and arrows, this high), base px. */
export const SHAPE_MIN_DRAGGED = 20;
/** A resized shape's least height for lines and arrows, base px (others keep SHAPE_MIN_DRAGGED). */
export const LINE_MIN_RESIZED_HEIGHT = 3;

const BOX_SIZE = Object.freeze({ width: 100, height: 100 });
const LINE_SIZE = Object.freeze({ width: 150, height: 2 });

/** True for the shapes drawn as a bar: lines and arrows. */
export function isLineShape(type) {
  return type === "line" || type === "arrow";
}

/** The default size of a shape of `type` (base px): 100 × 100, lines and arrows 150 × 2. */
export function defaultShapeSize(type) {
  return isLineShape(type) ? LINE_SIZE : BOX_SIZE;
}

/**
 * The box {x, y, width, height} (base px) of a shape of `type` placed by
 * `rect` (a placement rectangle, screen px relative to the page box) at
 * `zoom`; without `rect`, centred on `centre` (screen px). A click centres
 * the default size on its point. A dragged line or arrow spans the drag's
 * width (at least 20) and lies through the press point; a dragged
 * rectangle or circle takes the dragged box, each side at least 20.
 */
export function shapeBox(type, { rect = null, centre = null, zoom }) {
  const size = defaultShapeSize(type);
  if (rect?.dragged) {
    const width = Math.max(SHAPE_MIN_DRAGGED, rect.width / zoom);
    if (isLineShape(type)) {
      return { x: rect.x / zoom, y: rect.startY / zoom - size.height / 2, width, height: size.height };
    }
    return { x: rect.x / zoom, y: rect.y / zoom, width, height: Math.max(SHAPE_MIN_DRAGGED, rect.height / zoom) };
  }
  const point = rect ? { x: rect.x, y: rect.y } : centre;
  return {
    x: point.x / zoom - size.width / 2,
    y: point.y / zoom - size.height / 2,
    width: size.width,
    height: size.height,
  };
}

/**
 * The shown size (screen px) of a shape of `type` resized from
 * `start` ({width, height}) by the pointer travel `dx`, `dy` at `zoom`:
 * never below 20 × zoom wide, nor below 3 × zoom (lines, arrows) or
 * 20 × zoom high.
 */
export function resizedShapeSize(type, start, dx, dy, zoom) {
  const minHeight = (isLineShape(type) ? LINE_MIN_RESIZED_HEIGHT : SHAPE_MIN_DRAGGED) * zoom;
  return {
    width: Math.max(SHAPE_MIN_DRAGGED * zoom, start.width + dx),
    height: Math.max(minHeight, start.height + dy),
  };
}
