// Writing a node's displayed geometry back into its record, in base px.
// Every coordinate is the style value ÷ the zoom in force with its
// fraction kept, so the record is exactly where the node is shown.

import { findAutomationStepIdForElement } from "../elements/element-kind.js";
import { toBasePx } from "./drag-rules.js";
import { currentZoom, findElementRecord, styleBox } from "./element-dom.js";
import { getAutomationWorkflow } from "../state/automation-state.js";

/** A drawing's node is its box grown by this margin on every side (base px). */
export const DRAWING_MARGIN = 10;

const STYLE_SIZED = ["annotation-text", "box-preview", "black-box", "pdf-shape", "variable-placeholder"];
const RENDER_SIZED = ["pdf-image", "signature-image", "freehand-image"];

function hasAnyClass(node, names) {
  return names.some((name) => node.classList.contains(name));
}

function styleSize(node, record, zoom) {
  const width = Number.parseFloat(node.style.width);
  const height = Number.parseFloat(node.style.height);
  return {
    width: Number.isFinite(width) ? toBasePx(width, zoom) : record.width,
    height: Number.isFinite(height) ? toBasePx(height, zoom) : record.height,
  };
}

function renderedSize(node, zoom) {
  return { width: toBasePx(node.offsetWidth, zoom), height: toBasePx(node.offsetHeight, zoom) };
}

/** Sets a shape's line ends from its box: through the middle, left to right. */
export function setShapeLineEnds(record) {
  record.startX = record.x;
  record.startY = record.y + record.height / 2;
  record.endX = record.x + record.width;
  record.endY = record.y + record.height / 2;
}

function updateOwningStep(node, pageNum, zoom) {
  const stepId = findAutomationStepIdForElement(node, pageNum);
  const workflow = getAutomationWorkflow();
  if (!stepId || !Array.isArray(workflow)) return;
  const step = workflow.find((entry) => entry?.id === stepId);
  if (!step) return;
  step.config ??= {};
  const box = styleBox(node);
  Object.assign(step.config, {
    page: pageNum,
    x: toBasePx(box.left, zoom),
    y: toBasePx(box.top, zoom),
    ...renderedSize(node, zoom),
  });
}

/**
 * Writes the displayed geometry of `node` into its record (key: its page
 * box's original page number): x and y from the style; the size from the
 * style for text boxes, form fields, redaction boxes and shapes (a shape's
 * line ends follow), from the rendered size for pictures and signatures;
 * a drawing takes its 10 px margin off. An owning automation step gets the
 * page, position and size too. A missing map, list or record logs a
 * warning and changes nothing. Answers the record or null.
 */
export function updateElementPosition(node) {
  const zoom = currentZoom();
  const { map, pageNum, list, record } = findElementRecord(node);
  if (!map || !list || !record) {
    console.warn("No record found for the element being moved", node?.dataset?.elementId ?? node?.dataset?.commentId);
    return null;
  }
  const box = styleBox(node);
  const isDrawing = node.classList.contains("drawing-element");
  record.x = toBasePx(box.left, zoom) + (isDrawing ? DRAWING_MARGIN : 0);
  record.y = toBasePx(box.top, zoom) + (isDrawing ? DRAWING_MARGIN : 0);
  if (hasAnyClass(node, STYLE_SIZED)) Object.assign(record, styleSize(node, record, zoom));
  else if (hasAnyClass(node, RENDER_SIZED)) Object.assign(record, renderedSize(node, zoom));
  else if (isDrawing) {
    const size = renderedSize(node, zoom);
    record.width = size.width - 2 * DRAWING_MARGIN;
    record.height = size.height - 2 * DRAWING_MARGIN;
  }
  if (node.classList.contains("pdf-shape")) setShapeLineEnds(record);
  updateOwningStep(node, pageNum, zoom);
  return record;
}
