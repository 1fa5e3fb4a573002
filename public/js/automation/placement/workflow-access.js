// The workflow as placement sees it: the step list of the automation state,
// and the sidebar's redraws, reached through hooks (the sidebar sits above
// placement and provides them at start-up).

import { getAutomationMode, getAutomationWorkflow } from "../../state/automation-state.js";
import { hooks } from "../../wiring/hooks.js";

/** The current step list. */
export function workflowSteps() {
  return getAutomationWorkflow();
}

/** The step with id `stepId`, or null. */
export function findStep(stepId) {
  if (stepId == null) return null;
  return workflowSteps().find((step) => step?.id === stepId) ?? null;
}

/** The step's element ids, the list created when missing. */
export function elementIdsOf(step) {
  if (!Array.isArray(step.elementIds)) step.elementIds = [];
  return step.elementIds;
}

/** Redraws the sidebar's step list now. */
export function redrawWorkflowList() {
  hooks.renderWorkflowList();
}

/** Redraws the step list on the next turn of the event loop. */
export function redrawWorkflowListSoon() {
  setTimeout(() => redrawWorkflowList(), 0);
}

/** Redraws the step list after typing has paused, while the sidebar is open. */
export function redrawWorkflowListQuietly() {
  if (getAutomationMode() !== true) return;
  hooks.debouncedWorkflowListUpdate();
}
