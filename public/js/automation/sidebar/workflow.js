// The sidebar's view of the workflow: the automation state's step list (replaced,
// never copied, so the element tools see the same steps), the selected
// step, the configuration panels left open, and the editor's facts that
// validation needs.

import { elementMaps } from "../../elements/element-maps.js";
import { getCurrentPdf } from "../../state/loaded-state.js";
import { getTotalPageCount } from "../conditions.js";
import { getStepValidationErrors } from "../validation.js";
import { firstOfType } from "../step-types.js";
import { getAutomationCSVData, getAutomationWorkflow, setAutomationWorkflow } from "../../state/automation-state.js";
import { queryAll } from "../../dom.js";

const state = { selectedStepId: null, openPanels: new Set(), ready: false };

/** The workflow's steps (the window's list; a new empty list when there is none). */
export function getWorkflow() {
  return getAutomationWorkflow();
}

/** Replaces the workflow with `steps`, published again on window. */
export function setWorkflow(steps) {
  setAutomationWorkflow(steps);
}

/** The step with id `id`, or null. Ids are compared as given, never parsed. */
export function findStep(id) {
  return getWorkflow().find((step) => step?.id === id) ?? null;
}

export function getSelectedStepId() {
  return state.selectedStepId;
}

export function setSelectedStepId(id) {
  state.selectedStepId = id ?? null;
}

/** The ids of the configuration panels that stay open across redraws. */
export function openPanels() {
  return state.openPanels;
}

/** True once the sidebar is installed and its step entries work. */
export function isReady() {
  return state.ready;
}

export function setReady(ready) {
  state.ready = ready;
}

/** The page boxes of the document view, in view order. */
export function pageBoxes() {
  return queryAll("#pdf-container .page");
}

/** The document's page count as automation counts it. */
export function totalPages() {
  return getTotalPageCount({
    pageBoxCount: pageBoxes().length,
    renderedPageCount: Number(getCurrentPdf()?.numPages) || 0,
  });
}

function recordText(mapName, id) {
  for (const records of elementMaps[mapName]?.values() ?? []) {
    const record = Array.isArray(records) ? records.find((entry) => String(entry?.id) === String(id)) : null;
    if (record) return String(record.text ?? "");
  }
  return null;
}

/** What validation reads from the editor (see validation.js). */
export function validationEnv() {
  return {
    steps: getWorkflow(),
    totalPages: totalPages(),
    csvData: getAutomationCSVData() ?? null,
    textBoxText: (id) => recordText("annotations", id),
    commentText: (id) => recordText("comments", id),
  };
}

/** The validation messages of `step` now. */
export function stepMessages(step) {
  return getStepValidationErrors(step, validationEnv());
}

/** True when the workflow holds a Variables step. */
export function hasVariablesStep() {
  return firstOfType(getWorkflow(), "add-variables") !== null;
}
