// The displayed geometry of every element kind's node, from its record at a
// zoom: every length of the record (base px) times the zoom. Answers plain
// numbers in CSS px; the page applies them. No DOM: it imports only the
// kind table, which holds the record defaults.

import { TEXT_BOX_DEFAULTS, TEXT_BOX_MINIMUM, elementKind } from "../elements/kinds.js";

export { TEXT_BOX_DEFAULTS };
/** A text box never shrinks below this width, nor below 1.5 lines of its font. */
export const TEXT_BOX_MIN_WIDTH = TEXT_BOX_MINIMUM.width;
export const TEXT_BOX_MIN_LINES = TEXT_BOX_MINIMUM.lines;
export const IMAGE_DEFAULT_WIDTH = elementKind("images").defaults.width;
/** Margin of a drawing's node around the stroke's box, on every side. */
export const DRAWING_MARGIN = 10;
export const SHAPE_DEFAULT_STROKE = 2;
export const TABLE_DEFAULTS = Object.freeze({ fontSize: 12, borderWidth: 1 });
export const COMMENT_MARKER_SIZE = 24;

const LINE_SHAPES = new Set(["line", "arrow"]);

const number = (value, fallback) =>
  Number.isFinite(Number(value)) && value !== null && value !== "" ? Number(value) : fallback;
const has = (value) => value !== undefined && value !== null && Number.isFinite(Number(value));

/** Position of a record at `zoom`: {left, top}. */
/** @returns {{left: number, top: number, width?: number, height?: number}} */
export function positionAt(record, zoom) {
  return { left: number(record.x, 0) * zoom, top: number(record.y, 0) * zoom };
}

/** Text box: position, size (200 x 24 when missing) and `--font-size` (16 pt when missing) at `zoom`. */
export function textBoxGeometry(record, zoom) {
  const fontSize = number(record.fontSize, TEXT_BOX_DEFAULTS.fontSize);
  return {
    ...positionAt(record, zoom),
    width: number(record.width, TEXT_BOX_DEFAULTS.width) * zoom,
    height: number(record.height, TEXT_BOX_DEFAULTS.height) * zoom,
    fontSize: fontSize * zoom,
    minWidth: TEXT_BOX_MIN_WIDTH * zoom,
    minHeight: fontSize * TEXT_BOX_MIN_LINES * zoom,
  };
}

/** Form-field box and redaction box: position and size at `zoom`. */
export function boxGeometry(record, zoom) {
  return {
    ...positionAt(record, zoom),
    width: number(record.width, 0) * zoom,
    height: number(record.height, 0) * zoom,
  };
}

/** Signature: position; width and height only when the record stores them. */
export function signatureGeometry(record, zoom) {
  const geometry = positionAt(record, zoom);
  if (has(record.width)) geometry.width = Number(record.width) * zoom;
  if (has(record.height)) geometry.height = Number(record.height) * zoom;
  return geometry;
}

/** Picture: position, width (200 when missing); height only when stored (else the picture's own aspect). */
export function imageGeometry(record, zoom) {
  const geometry = { ...positionAt(record, zoom), width: number(record.width, IMAGE_DEFAULT_WIDTH) * zoom };
  if (has(record.height)) geometry.height = Number(record.height) * zoom;
  return geometry;
}

// The least corner and extent of a stroke's points (extent at least 1).
function strokeBounds(paths) {
  const points = Array.isArray(paths) ? paths.filter((point) => has(point?.x) && has(point?.y)) : [];
  if (points.length === 0) return { x: 0, y: 0, width: 1, height: 1 };
  const xs = points.map((point) => Number(point.x));
  const ys = points.map((point) => Number(point.y));
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(1, Math.max(...xs) - x), height: Math.max(1, Math.max(...ys) - y) };
}

/**
 * Drawing: the stroke's box (the record's, else its points' bounds) grown
 * by the 10 px margin on every side, at `zoom`.
 */
export function drawingGeometry(record, zoom) {
  const bounds = strokeBounds(record.paths);
  const box = {
    x: number(record.x, bounds.x),
    y: number(record.y, bounds.y),
    width: number(record.width, bounds.width),
    height: number(record.height, bounds.height),
  };
  return {
    left: (box.x - DRAWING_MARGIN) * zoom,
    top: (box.y - DRAWING_MARGIN) * zoom,
    width: (box.width + 2 * DRAWING_MARGIN) * zoom,
    height: (box.height + 2 * DRAWING_MARGIN) * zoom,
  };
}

/**
 * Shape: position and size at `zoom`. Lines and arrows are a bar as tall
 * as their stroke (2 when missing) without a border; other shapes get a
 * border as wide as the stroke. Answers {left, top, width, height,
 * borderWidth} with `borderWidth` null for lines.
 */
export function shapeGeometry(record, zoom) {
  const stroke = number(record.strokeWidth, SHAPE_DEFAULT_STROKE) * zoom;
  const geometry = boxGeometry(record, zoom);
  if (LINE_SHAPES.has(record.type)) return { ...geometry, height: stroke, borderWidth: null };
  return { ...geometry, borderWidth: stroke };
}

/** Comment marker: position, a 24 px square, turned by minus the page's user rotation to stay upright. */
export function commentGeometry(record, zoom, userRotation = 0) {
  const size = COMMENT_MARKER_SIZE * zoom;
  return { ...positionAt(record, zoom), width: size, height: size, rotation: -number(userRotation, 0) };
}

/** One markup rectangle at `zoom`. */
export function markupRectGeometry(rect, zoom) {
  return boxGeometry(rect ?? {}, zoom);
}

/**
 * Table: position, size (row 0's widths by the rows' heights), cell font
 * size (12 when missing) and border width (1 when missing), each row's
 * height from its first cell and every cell's width and height, at `zoom`.
 */
export function tableGeometry(record, zoom) {
  const rows = Array.isArray(record.cells) ? record.cells : [];
  const cells = rows.map((row) =>
    (Array.isArray(row) ? row : []).map((cell) => ({
      width: number(cell?.width, 0) * zoom,
      height: number(cell?.height, 0) * zoom,
    })),
  );
  const rowHeights = cells.map((row) => row[0]?.height ?? 0);
  return {
    ...positionAt(record, zoom),
    width: (cells[0] ?? []).reduce((sum, cell) => sum + cell.width, 0),
    height: rowHeights.reduce((sum, height) => sum + height, 0),
    fontSize: number(record.fontSize, TABLE_DEFAULTS.fontSize) * zoom,
    borderWidth: number(record.borderWidth, TABLE_DEFAULTS.borderWidth) * zoom,
    rowHeights,
    cells,
  };
}
