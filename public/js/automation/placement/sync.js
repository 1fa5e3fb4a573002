// Keeping a step's placed elements in step with its configuration: every
// field a change names (or the whole configuration) is written to each
// element's record and shown on its node at the current zoom.

import { elementMaps } from "../../elements/element-maps.js";
import { getElementNodeBuilder } from "../../elements/node-builders.js";
import { removeElementNode } from "../../history/rerender.js";
import { placeHandlesOf, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { applyShapeStyles, updateShapeVisualStyles } from "../../tools/shapes/node.js";
import { adjustTextareaSize } from "../../tools/text-box/fit.js";
import { setNodeFontSize } from "../../tools/text-box/node.js";
import { automationFontCss, normalizeAutomationFontFamily } from "../automation-fonts.js";
import { STEP_TYPES } from "../step-types.js";
import { nodesOfElement } from "./remove.js";
import { ELEMENT_DEFAULT_SIZES, STEP_ELEMENT_MAPS, shapeFieldsOf, shapeKindOf } from "./step-records.js";
import { elementIdsOf, findStep } from "./workflow-access.js";

const EMPTY_TEXT_SHOWN = "(Enter text)";
const MARKUP_DEFAULT_COLORS = Object.freeze({ highlight: "rgba(255, 255, 0, 0.4)", other: "rgba(255, 0, 0, 0.4)" });
const JPEG_PREFIX = "data:image/jpeg";

const zoomNow = () => getCurrentZoom() || 1;
const px = (value) => `${value}px`;

/** The record `elementId` in list map `mapName` on any page, as {page, record}, or null. */
export function findRecord(mapName, elementId) {
  for (const [page, list] of elementMaps[mapName] ?? []) {
    const record = Array.isArray(list) ? list.find((entry) => String(entry?.id) === String(elementId)) : null;
    if (record) return { page, record };
  }
  return null;
}

// A size field: the change's when it names one, else the record's, else
// the node's displayed size ÷ the zoom, else the type's default.
function sizeOf(field, changes, record, node, fallback, zoom) {
  const wanted = Number(changes[field]);
  if (Object.hasOwn(changes, field) && Number.isFinite(wanted) && wanted > 0) return wanted;
  const kept = Number(record[field]);
  if (Number.isFinite(kept) && kept > 0) return kept;
  const shown = field === "width" ? node?.offsetWidth : node?.offsetHeight;
  if (shown > 0) return shown / zoom;
  return fallback;
}

function placeCompanions(node) {
  placeHandlesOf(node);
  if (node.deleteBtn) updateDeleteButtonPosition(node);
}

function setBox(node, record, zoom) {
  Object.assign(node.style, {
    left: px(record.x * zoom),
    top: px(record.y * zoom),
    width: px(record.width * zoom),
    height: px(record.height * zoom),
  });
}

function syncText(step, changes, record, node, zoom) {
  const config = step.config;
  const family = normalizeAutomationFontFamily(config.fontFamily);
  config.fontFamily = family;
  const text = String(config.text ?? "");
  const fontSize = Number(config.fontSize) > 0 ? Number(config.fontSize) : record.fontSize;
  Object.assign(record, {
    text,
    fontSize,
    color: config.color || record.color,
    fontFamily: family,
    fontWeight: config.bold ? "bold" : "normal",
    fontStyle: config.italic ? "italic" : "normal",
    textDecoration: config.underline ? "underline" : "none",
  });
  if (!node) return;
  if (!node.classList.contains("variable-placeholder")) node.value = text || EMPTY_TEXT_SHOWN;
  node.style.fontFamily = automationFontCss(family);
  setNodeFontSize(node, fontSize, zoom);
  Object.assign(node.style, {
    color: record.color,
    fontWeight: record.fontWeight,
    fontStyle: record.fontStyle,
    textDecoration: record.textDecoration,
  });
  adjustTextareaSize(node, record);
}

function syncShape(step, changes, record, node) {
  const kind = shapeKindOf(step.type) ?? record.type;
  const config = { ...step.config, ...changes };
  if (!Object.hasOwn(changes, "width")) config.width = record.width;
  if (!Object.hasOwn(changes, "height")) config.height = record.height;
  Object.assign(record, shapeFieldsOf(kind, config, record));
  if (!config.fillColor) record.hasFill = false;
  record.startX = record.x;
  record.startY = record.y + record.height / 2;
  record.endX = record.x + record.width;
  record.endY = record.startY;
  if (!node) return;
  applyShapeStyles(node, record, kind);
  updateShapeVisualStyles(node, record);
  placeCompanions(node);
}

function syncMarkup(step, changes, record, pageNodes) {
  const fallback = record.type === "highlight" ? MARKUP_DEFAULT_COLORS.highlight : MARKUP_DEFAULT_COLORS.other;
  const color = step.config.color || fallback;
  record.color = color;
  for (const node of pageNodes) {
    if (record.type === "highlight") node.style.backgroundColor = color;
    else node.style.color = color;
  }
}

function syncRedaction(step, changes, record, node, zoom) {
  record.x = Number(step.config.x) || 0;
  record.y = Number(step.config.y) || 0;
  record.width = sizeOf("width", changes, record, node, ELEMENT_DEFAULT_SIZES["add-redact"].width, zoom);
  record.height = sizeOf("height", changes, record, node, ELEMENT_DEFAULT_SIZES["add-redact"].height, zoom);
  if (!node) return;
  setBox(node, record, zoom);
  node.style.backgroundColor = "#000000";
  placeCompanions(node);
}

function syncComment(step, record, node, zoom) {
  record.x = Number(step.config.x) || 0;
  record.y = Number(step.config.y) || 0;
  if (!node) return;
  node.style.left = px(record.x * zoom);
  node.style.top = px(record.y * zoom);
}

// A field whose type changed is built again by the form-field tool, with its new type mark.
function rebuildField(record, node, page, zoom) {
  const pageBox = node.closest(".page");
  const build = getElementNodeBuilder("inputBoxes");
  if (!pageBox || !build) return;
  const wasSelected = node.classList.contains("selected");
  removeElementNode(node);
  const fresh = build(record, { pageBox, originalPage: page, zoom, isCurrent: () => true });
  if (wasSelected && fresh) fresh.classList.add("selected");
}

function syncField(step, changes, record, node, page, zoom) {
  record.width = sizeOf("width", changes, record, node, ELEMENT_DEFAULT_SIZES["add-field"].width, zoom);
  record.height = sizeOf("height", changes, record, node, ELEMENT_DEFAULT_SIZES["add-field"].height, zoom);
  const type = step.config.fieldType;
  const retyped = Object.hasOwn(changes, "fieldType") && typeof type === "string" && type !== record.type;
  if (retyped) record.type = type;
  if (!node) return;
  if (retyped) {
    rebuildField(record, node, page, zoom);
    return;
  }
  node.style.width = px(record.width * zoom);
  node.style.height = px(record.height * zoom);
  placeCompanions(node);
}

function syncPicture(step, changes, record, node, zoom) {
  const sizes = ELEMENT_DEFAULT_SIZES[step.type];
  record.width = sizeOf("width", changes, record, node, sizes.width, zoom);
  record.height = sizeOf("height", changes, record, node, sizes.height, zoom);
  const field = STEP_TYPES[step.type]?.content?.field ?? "signatureData";
  const data = step.config[field];
  const changed = typeof data === "string" && data !== "" && data !== record.data;
  if (changed) {
    record.data = data;
    if (!record.isFreehand) record.format = data.startsWith(JPEG_PREFIX) ? "jpeg" : "png";
  }
  if (!node) return;
  if (changed) node.src = data;
  node.style.width = px(record.width * zoom);
  node.style.height = px(record.height * zoom);
  placeCompanions(node);
}

function syncOne(step, changes, mapName, page, record, nodes, zoom) {
  const node = nodes.find((each) => !each.classList.contains("delete-button")) ?? null;
  if (mapName === "highlights") return syncMarkup(step, changes, record, nodes);
  if (!node) return undefined;
  switch (step.type) {
    case "add-text":
      return syncText(step, changes, record, node, zoom);
    case "add-redact":
      return syncRedaction(step, changes, record, node, zoom);
    case "add-comment":
      return syncComment(step, record, node, zoom);
    case "add-field":
      return syncField(step, changes, record, node, page, zoom);
    case "add-image":
    case "add-signature":
    case "add-freehand":
      return syncPicture(step, changes, record, node, zoom);
    default:
      return shapeKindOf(step.type) ? syncShape(step, changes, record, node) : undefined;
  }
}

/**
 * Writes step `stepId`'s configuration to its placed elements, as item by
 * item `changes` names it (the whole configuration when absent): text,
 * font and style of text boxes; size, stroke and fill of shapes; colour
 * of markup; place and size of redaction boxes; place of comments; size
 * and type of fields; size and picture of images, signatures and
 * drawings. The change is merged into the configuration first. A missing node is skipped (markup records are updated
 * without one). Answers the number of elements updated.
 */
export function updateStepElements(stepId, changes = null) {
  const step = findStep(stepId);
  const mapName = step ? STEP_ELEMENT_MAPS[step.type] : null;
  if (!mapName) return 0;
  step.config ??= {};
  const named = changes && typeof changes === "object" ? changes : step.config;
  // The fields a change names are the step's from now on (as the sidebar's update merges them).
  if (named !== step.config) Object.assign(step.config, named);
  const zoom = zoomNow();
  let updated = 0;
  for (const id of [...elementIdsOf(step)]) {
    const found = findRecord(mapName, id);
    if (!found) continue;
    const nodes = nodesOfElement(id);
    if (nodes.length === 0 && mapName !== "highlights") continue;
    syncOne(step, named, mapName, found.page, found.record, nodes, zoom);
    updated += 1;
  }
  return updated;
}
