// The editor record a step places, by step type: which element map it goes
// to and its fields taken from the step's configuration (base px). Also
// the placement point of a new element and the banner wording. No DOM.

import {
  createAnnotationRecord,
  createBlackBoxRecord,
  createImageRecord,
  createInputBoxRecord,
  createShapeRecord,
  createSignatureRecord,
  createTableRecord,
  INPUT_BOX_SIZES,
} from "../../elements/records.js";
import { generateId } from "../../elements/ids.js";
import { STEP_ELEMENT_MAPS } from "../../elements/kinds.js";
import { normalizeAutomationFontFamily } from "../automation-fonts.js";
import { STEP_TYPES } from "../step-types.js";

/** The element map each element step's records live in (the kind table's). */
export { STEP_ELEMENT_MAPS };

/** Markup step types and the editor markup kind and toolbar button each captures. */
export const MARKUP_STEPS = Object.freeze({
  "add-highlight": Object.freeze({ kind: "highlight", buttonId: "highlight-mode" }),
  "add-strikethrough": Object.freeze({ kind: "strikethrough", buttonId: "strikethrough-mode" }),
  "add-underline": Object.freeze({ kind: "underline", buttonId: "underline-mode" }),
});

const SHAPE_KINDS = Object.freeze({
  "add-rectangle": "rectangle",
  "add-circle": "circle",
  "add-line": "line",
  "add-arrow": "arrow",
});
const LINE_KINDS = new Set(["line", "arrow"]);

/** Default shape stroke and colour, and the default sizes of the other kinds (base px). */
export const SHAPE_DEFAULTS = Object.freeze({ strokeWidth: 2, color: "#3498db" });
export const ELEMENT_DEFAULT_SIZES = Object.freeze({
  "add-image": Object.freeze({ width: 200, height: 150 }),
  "add-signature": Object.freeze({ width: 150, height: 50 }),
  "add-freehand": Object.freeze({ width: 150, height: 100 }),
  "add-field": Object.freeze({ width: 150, height: 30 }),
  "add-redact": Object.freeze({ width: 100, height: 20 }),
});
const TEXT_FALLBACK = Object.freeze({ text: "Your text here", fontSize: 16, width: 200, lineFactor: 1.5 });
/** @type {Readonly<Record<"rows" | "cols", [number, number]>>} */
const TABLE_LIMITS = Object.freeze({ rows: [1, 50], cols: [1, 20] });
const TABLE_DEFAULTS = Object.freeze({ rows: 3, cols: 3, fontFamily: "helvetica", fontSize: 12 });
const FIELD_LABELS = Object.freeze({ radio: "Option", checkbox: "Check item" });
const COMMENT_AUTHOR = "User";
const JPEG_PREFIX = "data:image/jpeg";

/** Offset of each further placement of one step, in displayed px. */
export const REPEAT_OFFSET = 25;

const isSet = (value) => value !== undefined && value !== null && value !== "";

function positive(value, fallback) {
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : fallback;
}

function heldTo(value, [low, high], fallback) {
  const number = Math.trunc(Number(value));
  if (!Number.isFinite(number)) return fallback;
  return Math.min(high, Math.max(low, number));
}

/** True when `type` places page elements. */
export function placesElements(type) {
  return Object.hasOwn(STEP_TYPES, type) && STEP_TYPES[type].placesElements === true;
}

/** True for the three text-markup step types. */
export function isMarkupStep(type) {
  return Object.hasOwn(MARKUP_STEPS, type);
}

/** The shape kind of a shape step type, or null. */
export function shapeKindOf(type) {
  return SHAPE_KINDS[type] ?? null;
}

/** A shape step's stroke width: `borderWidth`, else `strokeWidth`, else `fallback`. */
export function stepStrokeWidth(config, fallback = SHAPE_DEFAULTS.strokeWidth) {
  for (const value of [config?.borderWidth, config?.strokeWidth]) {
    const number = Number(value);
    if (isSet(value) && Number.isFinite(number) && number >= 0) return number;
  }
  return fallback;
}

/** A shape step's stroke colour: `borderColor`, else `color`, else `fallback`. */
export function stepStrokeColor(config, fallback = SHAPE_DEFAULTS.color) {
  return config?.borderColor || config?.color || fallback;
}

/** The name a banner uses for a step type: its name without a leading "Add ", lower case. */
export function stepActionName(type) {
  const name = STEP_TYPES[type]?.name ?? String(type ?? "");
  return name.replace(/^Add /, "").toLowerCase();
}

/** The banner of placement mode for `type` ("Click on page to place text"). */
export function placementBannerText(type) {
  return `Click on page to place ${stepActionName(type)}`;
}

/** The banner of markup capture for `type` ("Drag over text to highlight"). */
export function markupBannerText(type) {
  return `Drag over text to ${stepActionName(type)}`;
}

/**
 * The default placement point (displayed px) on a page box shown
 * `width` × `height`: its middle less 50 across and 10 down, each at least
 * 0, rounded, moved 25 px right and down per element the step has.
 */
export function defaultPlacementPoint(width, height, existing = 0) {
  const shift = REPEAT_OFFSET * Math.max(0, Number(existing) || 0);
  return {
    x: Math.round(Math.max(0, width / 2 - 50)) + shift,
    y: Math.round(Math.max(0, height / 2 - 10)) + shift,
  };
}

function textRecord(config, at) {
  const fontSize = positive(config.fontSize, TEXT_FALLBACK.fontSize);
  const record = createAnnotationRecord({
    ...at,
    text: isSet(config.text) ? String(config.text) : TEXT_FALLBACK.text,
    fontSize,
    color: config.color || "#000000",
    fontFamily: normalizeAutomationFontFamily(config.fontFamily),
    fontWeight: config.bold ? "bold" : "normal",
    fontStyle: config.italic ? "italic" : "normal",
    textDecoration: config.underline ? "underline" : "none",
  });
  record.width = positive(config.width, TEXT_FALLBACK.width);
  record.height = positive(config.height, fontSize * TEXT_FALLBACK.lineFactor);
  return record;
}

function fieldRecord(config, at) {
  const type = Object.hasOwn(INPUT_BOX_SIZES, config.fieldType) ? config.fieldType : "text";
  const size = INPUT_BOX_SIZES[type];
  const record = createInputBoxRecord({
    ...at,
    type,
    width: positive(config.width, size.width),
    height: positive(config.height, size.height),
    label: isSet(config.label) ? String(config.label) : FIELD_LABELS[type],
  });
  if (record.label === undefined) record.label = "";
  return record;
}

function tableRecord(config, at) {
  const record = createTableRecord({
    ...at,
    rows: heldTo(config.rows, TABLE_LIMITS.rows, TABLE_DEFAULTS.rows),
    cols: heldTo(config.cols, TABLE_LIMITS.cols, TABLE_DEFAULTS.cols),
  });
  record.fontFamily = config.fontFamily || TABLE_DEFAULTS.fontFamily;
  record.fontSize = positive(config.fontSize, TABLE_DEFAULTS.fontSize);
  return record;
}

function pictureFormat(data) {
  return typeof data === "string" && data.startsWith(JPEG_PREFIX) ? "jpeg" : "png";
}

function imageRecord(config, at) {
  const size = ELEMENT_DEFAULT_SIZES["add-image"];
  const record = createImageRecord({ ...at, data: config.imageData, height: positive(config.height, size.height) });
  record.width = positive(config.width, size.width);
  return record;
}

function signatureRecord(config, at, type) {
  const size = ELEMENT_DEFAULT_SIZES[type];
  const freehand = STEP_TYPES[type]?.content?.drawn === true;
  const record = createSignatureRecord({
    ...at,
    data: config.signatureData,
    width: positive(config.width, size.width),
    height: positive(config.height, size.height),
    isFreehand: freehand,
  });
  if (!freehand) record.format = pictureFormat(config.signatureData);
  return record;
}

function commentRecord(config, at) {
  return {
    id: generateId(),
    ...at,
    author: isSet(config.author) ? String(config.author) : COMMENT_AUTHOR,
    text: isSet(config.text) ? String(config.text) : "",
    color: [1, 1, 0],
  };
}

/** The shape fields a shape step's configuration gives a record of `kind` (base px). */
export function shapeFieldsOf(kind, config, record = {}) {
  const line = LINE_KINDS.has(kind);
  const strokeWidth = stepStrokeWidth(config, record.strokeWidth ?? SHAPE_DEFAULTS.strokeWidth);
  const width = positive(config.width, record.width ?? (line ? 150 : 100));
  const height = line ? strokeWidth : positive(config.height, record.height ?? 100);
  const fillColor = isSet(config.fillColor) ? config.fillColor : (record.fillColor ?? null);
  return {
    width,
    height,
    strokeWidth,
    borderColor: stepStrokeColor(config, record.borderColor ?? SHAPE_DEFAULTS.color),
    fillColor,
    hasBorder: strokeWidth > 0,
    hasFill: !line && isSet(config.fillColor),
  };
}

function shapeRecord(config, at, type) {
  const kind = SHAPE_KINDS[type];
  const fields = shapeFieldsOf(kind, config);
  const record = createShapeRecord({ type: kind, ...at, width: fields.width, height: fields.height });
  Object.assign(record, fields);
  record.startX = record.x;
  record.startY = record.y + record.height / 2;
  record.endX = record.x + record.width;
  record.endY = record.startY;
  return record;
}

function redactRecord(config, at) {
  const size = ELEMENT_DEFAULT_SIZES["add-redact"];
  return createBlackBoxRecord({
    ...at,
    width: positive(config.width, size.width),
    height: positive(config.height, size.height),
  });
}

const BUILDERS = Object.freeze({
  "add-text": textRecord,
  "add-field": fieldRecord,
  "add-table": tableRecord,
  "add-image": imageRecord,
  "add-signature": signatureRecord,
  "add-freehand": signatureRecord,
  "add-comment": commentRecord,
  "add-rectangle": shapeRecord,
  "add-circle": shapeRecord,
  "add-line": shapeRecord,
  "add-arrow": shapeRecord,
  "add-redact": redactRecord,
});

/**
 * The record step `step` places at base point (`x`, `y`), tagged with the
 * step's id, as {mapName, record}; null for types that place no record
 * themselves (markup is made by the markup tool, other types place none).
 */
export function buildStepRecord(step, x, y) {
  const build = BUILDERS[step?.type];
  if (!build) return null;
  const record = build(step.config ?? {}, { x, y }, step.type);
  record.automationStepId = step.id;
  return { mapName: STEP_ELEMENT_MAPS[step.type], record };
}
