// The element editor's ties to automation steps: registering a pasted copy
// with the step that owns its source, removing a deleted element's id from
// its owner, and redrawing the step list (through its hook).

import { hooks } from "../wiring/hooks.js";
import { getAutomationWorkflow } from "../state/automation-state.js";

function steps() {
  return getAutomationWorkflow();
}

/** Redraws the automation step list. */
export function redrawStepList() {
  hooks.renderWorkflowList();
}

/**
 * Adds `elementId` (once) to the `elementIds` of step `stepId` and sets the
 * step configuration's `page` to `pageNum`. Nothing happens when the step
 * does not exist.
 */
export function registerAutomationPaste(stepId, elementId, pageNum) {
  const step = steps()?.find((entry) => entry?.id === stepId);
  if (!step) return;
  if (!Array.isArray(step.elementIds)) step.elementIds = [];
  if (!step.elementIds.includes(elementId)) step.elementIds.push(elementId);
  step.config = { ...(step.config ?? {}), page: pageNum };
}

/** Removes `elementId` from the `elementIds` of step `stepId`; answers whether a step held it. */
export function forgetAutomationElement(stepId, elementId) {
  const step = stepId == null ? null : steps()?.find((entry) => entry?.id === stepId);
  if (!Array.isArray(step?.elementIds)) return false;
  const before = step.elementIds.length;
  step.elementIds = step.elementIds.filter((id) => String(id) !== String(elementId));
  return step.elementIds.length !== before;
}
