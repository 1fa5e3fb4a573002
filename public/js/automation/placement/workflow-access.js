// The workflow as the page publishes it, and the sidebar's functions,
// reached through the window object: the sidebar replaces the list when it
// reorders steps, and it may not be loaded at all.

/** The current step list (an empty list when none is published). */
export function workflowSteps(win = globalThis) {
  return Array.isArray(win.automationWorkflow) ? win.automationWorkflow : [];
}

/** The step with id `stepId`, or null. */
export function findStep(stepId, win = globalThis) {
  if (stepId == null) return null;
  return workflowSteps(win).find((step) => step?.id === stepId) ?? null;
}

/** The step's element ids, the list created when missing. */
export function elementIdsOf(step) {
  if (!Array.isArray(step.elementIds)) step.elementIds = [];
  return step.elementIds;
}

/** Redraws the sidebar's step list now, when the sidebar is loaded. */
export function redrawWorkflowList(win = globalThis) {
  if (typeof win.renderWorkflowList === "function") win.renderWorkflowList();
}

/** Redraws the step list on the next turn of the event loop. */
export function redrawWorkflowListSoon(win = globalThis) {
  setTimeout(() => redrawWorkflowList(win), 0);
}

/** Redraws the step list after typing has paused, while the sidebar is open. */
export function redrawWorkflowListQuietly(win = globalThis) {
  if (win.automationMode !== true) return;
  if (typeof win.debouncedWorkflowListUpdate === "function") win.debouncedWorkflowListUpdate();
}
