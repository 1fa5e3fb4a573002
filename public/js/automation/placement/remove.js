// Removing what steps placed: one element from the step's panel, every
// element (and every added page) of a deleted step, and the marks that
// tie nodes to their step: the selection mark and the step number badge.

import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { elementMaps } from "../../elements/element-maps.js";
import { removeElementNode } from "../../history/rerender.js";
import { takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { allPageBoxes } from "../../render/page-lookup.js";
import { deleteHighlight } from "../../tools/markup/markup.js";
import { deletePageDirectly } from "../../pages/delete-pages.js";
import { STEP_ELEMENT_MAPS } from "./step-records.js";
import { elementIdsOf, findStep, redrawWorkflowList, workflowSteps } from "./workflow-access.js";
import { queryAll } from "../../dom.js";

const SELECTED_CLASS = "step-selected";
const STEP_NODE_SELECTOR = "[data-automation-step-id]";
// Maps that may hold a step's records whatever its type says (a pasted copy, an imported step).
const STEP_MAPS = Object.freeze([...new Set(Object.values(STEP_ELEMENT_MAPS))]);

/** Every node of element `elementId`: element nodes by their element id, comment indicators by theirs. */
export function nodesOfElement(elementId, root = document) {
  const key = CSS.escape(String(elementId));
  return queryAll(`[data-element-id="${key}"], .comment-indicator[data-comment-id="${key}"]`, HTMLElement, root);
}

// Removes record `elementId` from list map `mapName` on whatever page holds it; answers its page or null.
function removeRecordFrom(mapName, elementId) {
  const map = elementMaps[mapName];
  if (!map) return null;
  for (const [page, list] of map) {
    if (!Array.isArray(list)) continue;
    const index = list.findIndex((record) => String(record?.id) === String(elementId));
    if (index < 0) continue;
    list.splice(index, 1);
    return page;
  }
  return null;
}

function pageOfMarkup(elementId) {
  for (const [page, list] of elementMaps.highlights) {
    if ((list ?? []).some((record) => String(record?.id) === String(elementId))) return page;
  }
  return null;
}

// The nodes and the record of one element, in whichever map holds it (`mapName` first).
function discardElement(elementId, mapName = null) {
  const markupPage = pageOfMarkup(elementId);
  if (markupPage !== null) {
    deleteHighlight(markupPage, elementId);
    return true;
  }
  const selected = getSelectedElement();
  let found = false;
  for (const node of nodesOfElement(elementId)) {
    if (node === selected) selectElement(null);
    removeElementNode(node);
    found = true;
  }
  const maps = mapName ? [mapName, ...STEP_MAPS.filter((name) => name !== mapName)] : STEP_MAPS;
  for (const name of maps) {
    if (name !== "highlights" && removeRecordFrom(name, elementId) !== null) return true;
  }
  return found;
}

/**
 * Removes element `elementId` of step `stepId` (its step `type` names the
 * map to look in first) after an undo snapshot: the selection when it is
 * one of its nodes, the id from the step, its nodes with their handles and
 * delete buttons, its record from its map on whatever page; then the step
 * list is redrawn.
 */
export function removeStepElement(stepId, elementId, type) {
  takeUndoSnapshot();
  const step = findStep(stepId);
  if (step) step.elementIds = elementIdsOf(step).filter((id) => String(id) !== String(elementId));
  discardElement(elementId, STEP_ELEMENT_MAPS[type ?? step?.type] ?? null);
  markDocumentChanged();
  redrawWorkflowList();
}

// The ids of everything step `stepId` owns: its list and every record that names it.
function ownedElementIds(step) {
  const ids = new Set(elementIdsOf(step).map(String));
  for (const name of STEP_MAPS) {
    for (const list of elementMaps[name]?.values() ?? []) {
      for (const record of Array.isArray(list) ? list : []) {
        if (record?.automationStepId === step.id) ids.add(String(record.id));
      }
    }
  }
  return [...ids];
}

// An Add Page step's blank pages, deleted by their current visible position (the last first).
function removeAddedPages(step) {
  const added = new Set((Array.isArray(step.config?.addedPages) ? step.config.addedPages : []).map(Number));
  if (added.size === 0) return;
  const positions = allPageBoxes()
    .filter((box) => added.has(Number(box.dataset.originalPage)))
    .map((box) => Number(box.dataset.pageNum))
    .filter(Number.isInteger)
    .sort((a, b) => b - a);
  for (const position of positions) deletePageDirectly(position, { suppressSelection: true, confirmed: true });
}

/**
 * What deleting step `stepId` removes from the editor: first the blank
 * pages an Add Page step added, then every element it placed (nodes with
 * their companions, records from their maps, comments with their
 * indicators, markup through the markup tool). The step itself stays in
 * the list: the sidebar removes it. Answers the number of elements removed.
 */
export function removeStepElements(stepId) {
  const step = findStep(stepId);
  if (!step) return 0;
  removeAddedPages(step);
  const mapName = STEP_ELEMENT_MAPS[step.type] ?? null;
  let removed = 0;
  for (const id of ownedElementIds(step)) if (discardElement(id, mapName)) removed += 1;
  step.elementIds = [];
  if (removed > 0) markDocumentChanged();
  return removed;
}

/** Gives every node of step `stepId`'s elements the class `step-selected`; every other node loses it. */
export function markStepElementsSelected(stepId) {
  for (const node of document.querySelectorAll(`.${SELECTED_CLASS}`)) node.classList.remove(SELECTED_CLASS);
  const step = findStep(stepId);
  if (!step) return;
  for (const id of elementIdsOf(step)) {
    for (const node of nodesOfElement(id)) node.classList.add(SELECTED_CLASS);
  }
}

/** Writes each step's number (position + 1) into `data-step-number` of its element nodes. */
export function updateStepBadges() {
  const numbers = new Map(workflowSteps().map((step, index) => [step?.id, index + 1]));
  for (const node of queryAll(STEP_NODE_SELECTOR)) {
    const number = numbers.get(node.dataset.automationStepId);
    if (number === undefined) delete node.dataset.stepNumber;
    else node.dataset.stepNumber = String(number);
  }
  workflowSteps().forEach((step, index) => {
    for (const id of Array.isArray(step?.elementIds) ? step.elementIds : []) {
      for (const node of nodesOfElement(id)) node.dataset.stepNumber = String(index + 1);
    }
  });
}
