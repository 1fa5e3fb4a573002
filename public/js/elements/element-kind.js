// From an element's page node to its record: which map holds it (by the
// node's class), which page key it lives under (the page box's original
// page number) and which automation step owns it.

import { elementMaps } from "./element-maps.js";

// First match wins, so a node carrying two of these classes resolves to
// the earlier one. Markup nodes are not listed: they are removed through
// their own delete path.
const MAP_BY_CLASS = Object.freeze([
  ["annotation-text", "annotations"],
  ["box-preview", "inputBoxes"],
  ["signature-image", "signatures"],
  ["freehand-image", "signatures"],
  ["pdf-image", "images"],
  ["black-box", "blackBoxes"],
  ["pdf-table", "tables"],
  ["pdf-shape", "shapes"],
  ["comment-indicator", "comments"],
  ["variable-placeholder", "annotations"],
  ["drawing-element", "drawings"],
]);

/** The name of the map that holds the record of `node`, or null when its class names none. */
export function elementMapNameOf(node) {
  const classes = node?.classList;
  if (!classes) return null;
  const match = MAP_BY_CLASS.find(([className]) => classes.contains(className));
  return match ? match[1] : null;
}

/** The map that holds the record of `node`, or null (see `elementMapNameOf`). */
export function getElementMap(node) {
  const name = elementMapNameOf(node);
  return name ? elementMaps[name] : null;
}

/**
 * The original page number of the page box holding `node` (its
 * `data-original-page`, as a number), or null outside a page box. Every
 * map key is taken from here, never from the visible page number.
 */
export function originalPageOf(node) {
  const box = node?.closest?.(".page");
  const value = Number.parseInt(box?.dataset?.originalPage ?? "", 10);
  return Number.isInteger(value) ? value : null;
}

// Comments are found by data-comment-id, every other record by
// data-element-id; ids are compared as text.
function recordIdOf(node) {
  const data = node?.dataset ?? {};
  return node?.classList?.contains("comment-indicator") ? data.commentId : data.elementId;
}

/**
 * The id of the automation step that owns `node`, else null: the node's
 * `data-automation-step-id`; then, when the step list exists, the record's
 * `automationStepId` found under `pageNum`; then the first step whose
 * `elementIds` lists the node's element id. `workflow` defaults to the
 * page's `automationWorkflow`.
 */
export function findAutomationStepIdForElement(node, pageNum, workflow = globalThis.automationWorkflow) {
  const own = node?.dataset?.automationStepId;
  if (own) return own;
  if (!Array.isArray(workflow)) return null;
  const id = recordIdOf(node);
  if (id == null) return null;
  const records = getElementMap(node)?.get(pageNum);
  const record = Array.isArray(records) ? records.find((entry) => String(entry.id) === String(id)) : null;
  if (record?.automationStepId) return record.automationStepId;
  const elementId = node?.dataset?.elementId;
  const step = workflow.find((entry) => Array.isArray(entry?.elementIds) && entry.elementIds.includes(elementId));
  return step?.id ?? null;
}
