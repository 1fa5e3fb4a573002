// From an element's page node to its record: which map holds it (by the
// node's class), which page key it lives under (the page box's original
// page number) and which automation step owns it.

import { elementMaps } from "./element-maps.js";
import { MAP_BY_NODE_CLASS, elementKind, firstClassMatch } from "./kinds.js";

// The automation's step list, read through the function the automation
// state registers (the state sits above the element model); null until then.
let readWorkflow = () => null;

/** Registers how the current automation step list is read. */
export function readAutomationWorkflowWith(read) {
  if (typeof read !== "function") throw new TypeError("The step list reader must be a function");
  readWorkflow = read;
}

/**
 * The name of the map that holds the record of `node`, by its class (first
 * match of the kind rule wins), or null when its class names none. Markup
 * nodes are outside the rule: they are removed through their own delete path.
 */
export function elementMapNameOf(node) {
  return firstClassMatch(MAP_BY_NODE_CLASS, node);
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

/**
 * The record id `node` carries: the data attribute its kind names
 * (`data-comment-id` for comments), `data-element-id` for every other
 * node. Ids are compared as text.
 */
export function recordIdOf(node) {
  const name = elementMapNameOf(node);
  return node?.dataset?.[name ? elementKind(name).idData : "elementId"];
}

/**
 * The id of the automation step that owns `node`, else null: the node's
 * `data-automation-step-id`; then, when the step list exists, the record's
 * `automationStepId` found under `pageNum`; then the first step whose
 * `elementIds` lists the node's element id. `workflow` defaults to the
 * automation state's step list.
 */
export function findAutomationStepIdForElement(node, pageNum, workflow = readWorkflow()) {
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
