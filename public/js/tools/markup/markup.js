// Text markup over the document's own text: the spans a drag covers, the
// previews while dragging, the record and nodes a finished drag makes,
// selecting and deleting a markup, and the nodes rebuilt from a record.

import { elementMaps } from "../../elements/element-maps.js";
import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { createHighlightRecord } from "../../elements/records.js";
import { currentZoom, refreshAutomationList, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { markupRectGeometry } from "../../view/element-geometry.js";
import { handOverToCapturingStep } from "./automation-capture.js";
import { coveredSpans } from "./covered-spans.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { queryAll } from "../../dom.js";

/** The markup settings: type of the next markup and the two colours. */
export const markupSettings = {
  currentMarkupType: "highlight",
  currentHighlightColor: "rgba(255, 255, 0, 0.4)",
  currentLineColor: "#ff0000",
};

const MARKUP_TYPES = Object.freeze(["highlight", "strikethrough", "underline"]);
const PREVIEW_CLASS = "markup-preview";
const SELECTED = "selected";
const px = (value) => `${value}px`;

/** The node class of markup type `type`. */
export const markupClass = (type) => `text-${MARKUP_TYPES.includes(type) ? type : "highlight"}`;

/** Every markup node of the page area. */
function markupNodes(selector = "") {
  return queryAll(`#pdf-container :is(.text-highlight, .text-strikethrough, .text-underline)${selector}`);
}

/** The spans of `textLayer` in document order: those with `data-span-id` when any has one, else its direct spans. */
export function textLayerSpans(textLayer) {
  if (!textLayer) return [];
  const marked = textLayer.querySelectorAll("[data-span-id]");
  if (marked.length > 0) return [...marked];
  return [...textLayer.children].filter((node) => node.tagName === "SPAN");
}

/**
 * The spans of `textLayer` a drag from (startX, startY) to (endX, endY)
 * (client px) covers: [{span, rect {left, top, width, height}}] with each
 * rect the covered part relative to `pageRect` (the page box's client
 * rectangle), in screen px.
 */
export function getSpansBetweenPoints(textLayer, startX, startY, endX, endY, pageRect) {
  const spans = textLayerSpans(textLayer);
  const boxes = spans.map((span) => {
    const rect = span.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height, length: span.textContent.length };
  });
  return coveredSpans(boxes, { x: startX, y: startY }, { x: endX, y: endY }).map(({ index, rect }) => ({
    span: spans[index],
    rect: { left: rect.left - pageRect.left, top: rect.top - pageRect.top, width: rect.width, height: rect.height },
  }));
}

function colourOf(type) {
  return type === "highlight" ? markupSettings.currentHighlightColor : markupSettings.currentLineColor;
}

function paint(node, type, colour) {
  if (type === "highlight") node.style.backgroundColor = colour;
  else node.style.color = colour;
}

/** Removes the drag previews of `pageBox`. */
export function clearPreviews(pageBox) {
  for (const node of pageBox.querySelectorAll(`.${PREVIEW_CLASS}`)) node.remove();
}

/** Draws one preview per covered span of the drag on `pageBox` in the current type's colour. */
export function drawPreviews(pageBox, covered) {
  clearPreviews(pageBox);
  const type = markupSettings.currentMarkupType;
  for (const { rect } of covered) {
    const node = document.createElement("div");
    node.className = `${PREVIEW_CLASS} ${type}`;
    Object.assign(node.style, {
      left: px(rect.left),
      top: px(rect.top),
      width: px(rect.width),
      height: px(rect.height),
    });
    paint(node, type, colourOf(type));
    pageBox.appendChild(node);
  }
}

function pageKey(pageBox) {
  return Number.parseInt(pageBox.dataset.originalPage ?? "", 10);
}

function markupNode(record, index, box, pageNum) {
  const node = document.createElement("div");
  node.className = markupClass(record.type);
  node.dataset.elementId = String(record.id);
  node.dataset.rectIndex = String(index);
  node.dataset.markupType = record.type;
  Object.assign(node.style, { left: px(box.left), top: px(box.top), width: px(box.width), height: px(box.height) });
  paint(node, record.type, record.color);
  node.addEventListener("mousedown", (event) => event.stopPropagation());
  node.addEventListener("click", (event) => {
    event.stopPropagation();
    selectHighlight(node, pageNum, record.id);
  });
  return node;
}

/**
 * Finishes a drag on `pageBox` from (startX, startY) to (endX, endY)
 * (client px): a markup of the current type and colour over the covered
 * spans, after an undo snapshot, with the covered texts joined as its
 * text. Nothing happens when no span is covered. Answers the record or null.
 */
export function finalizeMarkup(pageBox, startX, startY, endX, endY) {
  clearPreviews(pageBox);
  const pageNum = pageKey(pageBox);
  const textLayer = pageBox.querySelector(".textLayer");
  if (!Number.isInteger(pageNum) || !textLayer) return null;
  const covered = getSpansBetweenPoints(textLayer, startX, startY, endX, endY, pageBox.getBoundingClientRect());
  if (covered.length === 0) return null;
  const type = markupSettings.currentMarkupType;
  const zoom = currentZoom();
  const record = createHighlightRecord({
    type,
    color: colourOf(type),
    rects: [],
    text: covered.map(({ span }) => span.textContent).join(" "),
  });
  takeUndoSnapshot();
  covered.forEach(({ rect }, index) => {
    pageBox.appendChild(markupNode(record, index, rect, pageNum));
    record.rects.push({
      x: rect.left / zoom,
      y: rect.top / zoom,
      width: rect.width / zoom,
      height: rect.height / zoom,
    });
  });
  if (!Array.isArray(elementMaps.highlights.get(pageNum))) elementMaps.highlights.set(pageNum, []);
  elementMaps.highlights.get(pageNum).push(record);
  if (handOverToCapturingStep(record, pageNum, record.rects[0] ?? null, deleteHighlight)) {
    for (const node of markupNodes(`[data-element-id="${CSS.escape(String(record.id))}"]`)) {
      node.dataset.automationStepId = record.automationStepId;
    }
    refreshAutomationList();
  }
  markDocumentChanged();
  return record;
}

/** Selects the markup `id` of original page `pageNum`: all its nodes marked, `node` the selected element. */
export function selectHighlight(node, pageNum, id) {
  for (const other of markupNodes(`.${SELECTED}`)) other.classList.remove(SELECTED);
  selectElement(node);
  for (const member of markupNodes(`[data-element-id="${CSS.escape(String(id))}"]`)) member.classList.add(SELECTED);
}

/** The selected markup's record and nodes, or null. */
export function selectedMarkup() {
  const node = getSelectedElement();
  if (!node?.dataset?.markupType) return null;
  const pageNum = pageKey(node.closest(".page") ?? node);
  const record = (elementMaps.highlights.get(pageNum) ?? []).find(
    (entry) => String(entry.id) === node.dataset.elementId,
  );
  if (!record) return null;
  return { record, nodes: [...markupNodes(`[data-element-id="${CSS.escape(node.dataset.elementId)}"]`)] };
}

/**
 * Deletes the markup `id` of original page `pageNum`: every node and the
 * record (the page's key goes with its last record), the id from its
 * owning automation step. Marks unsaved changes.
 */
export function deleteHighlight(pageNum, id) {
  const key = String(id);
  for (const node of markupNodes(`[data-element-id="${CSS.escape(key)}"]`)) node.remove();
  const list = elementMaps.highlights.get(pageNum);
  if (Array.isArray(list)) {
    const index = list.findIndex((record) => String(record.id) === key);
    if (index >= 0) list.splice(index, 1);
    if (list.length === 0) elementMaps.highlights.delete(pageNum);
  }
  const steps = getAutomationWorkflow();
  const owner = steps.find((step) => Array.isArray(step?.elementIds) && step.elementIds.includes(key));
  if (owner) {
    owner.elementIds = owner.elementIds.filter((entry) => entry !== key);
    refreshAutomationList();
  }
  markDocumentChanged();
}

/** The node builder of "highlights": one node per rectangle of `record` at `zoom`. Answers the first node. */
export function buildMarkupNodes(record, { pageBox, originalPage, zoom }) {
  const rects = Array.isArray(record.rects) ? record.rects : [];
  const nodes = rects.map((rect, index) => markupNode(record, index, markupRectGeometry(rect, zoom), originalPage));
  for (const node of nodes) pageBox.appendChild(node);
  return nodes[0] ?? null;
}
