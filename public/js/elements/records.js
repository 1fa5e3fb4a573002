// The element records and their defaults. Each factory writes the fields
// in the order the creating tool writes them; coordinates and sizes are
// base px (CSS px of the page at zoom 1, origin top left) except a text
// box's font size, which is in points. Readers tolerate optional fields
// being absent and use the read defaults below.

import { generateId } from "./ids.js";
import { TEXT_BOX_DEFAULTS, TEXT_BOX_MINIMUM, elementKind } from "./kinds.js";

/** A redaction box never gets smaller than this on either side once resized (base px). */
export const REDACT_MIN_BASE_SIZE = 8;

/** What readers use when a text box lacks a field. */
export const ANNOTATION_READ_DEFAULTS = TEXT_BOX_DEFAULTS;

export const ANNOTATION_DEFAULT_TEXT = "Your text here";
export const ANNOTATION_DEFAULT_FONT_SIZE = TEXT_BOX_DEFAULTS.fontSize;
const ANNOTATION_WIDTH = TEXT_BOX_DEFAULTS.width;
const ANNOTATION_LINE_HEIGHT = TEXT_BOX_MINIMUM.lines;

/** Form-field box sizes by kind, base px. */
export const INPUT_BOX_SIZES = Object.freeze({
  text: Object.freeze({ width: 200, height: 30 }),
  checkbox: Object.freeze({ width: 160, height: 28 }),
  dropdown: Object.freeze({ width: 150, height: 30 }),
  signature: Object.freeze({ width: 200, height: 60 }),
  radio: Object.freeze({ width: 160, height: 28 }),
});
const GROUP_LABELS = Object.freeze({ radio: "Option", checkbox: "Check item" });
/** What the options editor shows for a dropdown whose options were never saved. */
export const DROPDOWN_PLACEHOLDER_OPTIONS = Object.freeze(["Option 1", "Option 2", "Option 3"]);

const SIGNATURE_SIZE = Object.freeze({ width: 150, height: 50 });
const IMAGE_WIDTH = elementKind("images").defaults.width;
const JPEG_DATA_URL_PREFIX = "data:image/jpeg";

export const DEFAULT_HIGHLIGHT_COLOR = "rgba(255, 255, 0, 0.4)";
export const DEFAULT_LINE_COLOR = "#ff0000";

export const DRAWING_STROKE_WIDTH = Object.freeze({ min: 1, max: 20, default: 3 });

const TABLE_CELL = Object.freeze({ width: 80, height: 28 });
const TABLE_STYLE = Object.freeze({ fontFamily: "helvetica", fontSize: 12, borderWidth: 1, borderColor: "#d1d5db" });

const SHAPE_BOX = Object.freeze({ width: 100, height: 100 });
const LINE_BOX = Object.freeze({ width: 150, height: 2 });
const LINE_SHAPES = new Set(["line", "arrow"]);
export const SHAPE_DEFAULT_COLOR = "#3498db";

const COMMENT_DEFAULT_AUTHOR = "Anonymous";
const COMMENT_YELLOW = Object.freeze([1, 1, 0]);

function withOwner(record, automationStepId) {
  if (automationStepId != null) record.automationStepId = automationStepId;
  return record;
}

/**
 * A text box. Width 200 and height fontSize × 1.5 until it is fitted to its content.
 * @param {{x: number, y: number, text?: string, fontSize?: number, color?: string, fontFamily?: string,
 *   fontWeight?: string, fontStyle?: string, textDecoration?: string, automationStepId?: string | null}} fields
 */
export function createAnnotationRecord({
  x,
  y,
  text = ANNOTATION_DEFAULT_TEXT,
  fontSize = ANNOTATION_DEFAULT_FONT_SIZE,
  color = "#000000",
  fontFamily = "helvetica",
  fontWeight = "normal",
  fontStyle = "normal",
  textDecoration = "none",
  automationStepId,
}) {
  return withOwner(
    {
      id: generateId(),
      x,
      y,
      text,
      fontSize,
      color,
      fontFamily,
      fontWeight,
      fontStyle,
      textDecoration,
      width: ANNOTATION_WIDTH,
      height: fontSize * ANNOTATION_LINE_HEIGHT,
      rotation: 0,
      manuallyResized: false,
    },
    automationStepId,
  );
}

/** `record` with every absent text-box field filled from the read defaults. */
export function withAnnotationDefaults(record) {
  return { ...ANNOTATION_READ_DEFAULTS, ...Object.fromEntries(Object.entries(record).filter(([, v]) => v != null)) };
}

/**
 * A form field for the export to create. Radio and check-box fields get a
 * group ("group_" + a new id unless an option joins its parent's `group`)
 * and their label. Throws on an unknown `type`.
 * @param {{x: number, y: number, type?: string, width?: number, height?: number, group?: string, label?: string,
 *   automationStepId?: string | null}} fields
 */
export function createInputBoxRecord({ x, y, type = "text", width, height, group, label, automationStepId }) {
  const size = INPUT_BOX_SIZES[type];
  if (!size) throw new Error(`Unknown form field type "${type}"`);
  const record = {
    id: generateId(),
    x,
    y,
    width: width ?? size.width,
    height: height ?? size.height,
    type,
    rotation: 0,
  };
  if (GROUP_LABELS[type]) {
    record.group = group ?? `group_${generateId()}`;
    record.label = label ?? GROUP_LABELS[type];
  }
  return withOwner(record, automationStepId);
}

/**
 * A drawn signature (PNG data URL); 150 × 50 when the pad gives no size.
 * @param {{x: number, y: number, data: string, width?: number, height?: number, isFreehand?: boolean,
 *   automationStepId?: string | null}} fields
 */
export function createSignatureRecord({ x, y, data, width, height, isFreehand = false, automationStepId }) {
  const record = {
    id: generateId(),
    x,
    y,
    width: width ?? SIGNATURE_SIZE.width,
    height: height ?? SIGNATURE_SIZE.height,
    data,
    rotation: 0,
  };
  if (isFreehand) record.isFreehand = true;
  return withOwner(record, automationStepId);
}

/** "jpeg" for a data URL that begins with "data:image/jpeg", else "png". */
export function imageFormatOf(dataUrl) {
  return typeof dataUrl === "string" && dataUrl.startsWith(JPEG_DATA_URL_PREFIX) ? "jpeg" : "png";
}

/**
 * A picture, 200 base px wide; `height` is set once the picture has loaded and is absent before.
 * @param {{x: number, y: number, data: string, height?: number, automationStepId?: string | null}} fields
 */
export function createImageRecord({ x, y, data, height, automationStepId }) {
  const record = { id: generateId(), x, y, data, format: imageFormatOf(data), width: IMAGE_WIDTH };
  if (height != null) record.height = height;
  record.rotation = 0;
  return withOwner(record, automationStepId);
}

/**
 * A redaction rectangle; `rotation` stays absent until the box is turned.
 * @param {{x: number, y: number, width: number, height: number, automationStepId?: string | null}} fields
 */
export function createBlackBoxRecord({ x, y, width, height, automationStepId }) {
  return withOwner({ id: generateId(), x, y, width, height }, automationStepId);
}

/**
 * Text markup: one rectangle per covered span; highlights default to translucent yellow, lines to red.
 * @param {{type?: string, color?: string, rects: object[], text?: string, automationStepId?: string | null}} fields
 */
export function createHighlightRecord({ type = "highlight", color, rects, text = "", automationStepId }) {
  const shade = color ?? (type === "highlight" ? DEFAULT_HIGHLIGHT_COLOR : DEFAULT_LINE_COLOR);
  return withOwner({ id: generateId(), type, color: shade, rects, text }, automationStepId);
}

/** The bounding box {x, y, width, height} of a list of points. */
export function boundsOfPoints(points) {
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

/** A pen stroke of at least two points, placed in the bounding box of its points. Throws on fewer points. */
export function createDrawingRecord({ paths, color = "#000000", strokeWidth = DRAWING_STROKE_WIDTH.default }) {
  if (!Array.isArray(paths) || paths.length < 2) throw new Error("A pen stroke needs at least two points");
  const width = Math.min(DRAWING_STROKE_WIDTH.max, Math.max(DRAWING_STROKE_WIDTH.min, strokeWidth));
  return { id: generateId(), paths, color, strokeWidth: width, ...boundsOfPoints(paths) };
}

/**
 * A table of `rows` × `cols` empty cells, 80 × 28 base px each.
 * @param {{x: number, y: number, rows: number, cols: number, automationStepId?: string | null}} fields
 */
export function createTableRecord({ x, y, rows, cols, automationStepId }) {
  const cells = Array.from({ length: rows }, () =>
    Array.from({ length: cols }, () => ({ text: "", width: TABLE_CELL.width, height: TABLE_CELL.height })),
  );
  return withOwner({ id: generateId(), x, y, rows, cols, cells, rotation: 0, ...TABLE_STYLE }, automationStepId);
}

/**
 * A shape: 100 × 100, lines and arrows 150 × 2. The line ends always run
 * horizontally through the middle of the box.
 * @param {{type: string, x: number, y: number, width?: number, height?: number, automationStepId?: string | null}} fields
 */
export function createShapeRecord({ type, x, y, width, height, automationStepId }) {
  const box = LINE_SHAPES.has(type) ? LINE_BOX : SHAPE_BOX;
  const w = width ?? box.width;
  const h = height ?? box.height;
  return withOwner(
    {
      id: generateId(),
      type,
      x,
      y,
      width: w,
      height: h,
      startX: x,
      startY: y + h / 2,
      endX: x + w,
      endY: y + h / 2,
      borderColor: SHAPE_DEFAULT_COLOR,
      fillColor: SHAPE_DEFAULT_COLOR,
      hasBorder: true,
      hasFill: false,
      strokeWidth: 2,
    },
    automationStepId,
  );
}

/** The border colour of a shape; older records carry it as `color`. */
export function shapeBorderColor(record) {
  return record.borderColor ?? record.color;
}

/**
 * A sticky note at the clicked point. Throws on an empty text; an empty author becomes "Anonymous".
 * @param {{x: number, y: number, author?: string, text: string, automationStepId?: string | null}} fields
 */
export function createCommentRecord({ x, y, author, text, automationStepId }) {
  if (typeof text !== "string" || text.trim() === "") throw new Error("A comment needs a text");
  const name = typeof author === "string" && author.trim() !== "" ? author : COMMENT_DEFAULT_AUTHOR;
  return withOwner({ id: generateId(), x, y, author: name, text, color: [...COMMENT_YELLOW] }, automationStepId);
}

/** A web link over an element's box; an element without id is named by the current time in ms. */
export function createLinkAnnotationRecord({ elementId, url, x, y, width, height }) {
  return { elementId: elementId || String(Date.now()), url, x, y, width, height };
}

/** An edited span of the document's own text; `rect` is [left, top, right, bottom] in base px. */
export function createSpanRecord({ id, text, rect }) {
  return { id, text, rect };
}

/** Crop margins of one page, each clamped to 0..half the page's base size across it. */
export function createCropMargins({ top = 0, right = 0, bottom = 0, left = 0 }, baseWidth, baseHeight) {
  const clamp = (value, limit) => Math.min(Math.max(0, value), limit / 2);
  return {
    top: clamp(top, baseHeight),
    right: clamp(right, baseWidth),
    bottom: clamp(bottom, baseHeight),
    left: clamp(left, baseWidth),
  };
}
