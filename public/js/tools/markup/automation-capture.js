// A markup made while the automation captures one for a step (its
// `automationMarkupStepId` and `automationMarkupType` on window, set by the
// automation script): the step owns the new markup alone, its earlier
// markup goes, and the step takes the page, the first span's place and the
// colour; then the automation's capture ends. Without a capture of this
// type nothing happens.

/**
 * Hands `record` (just made on original page `pageNum`, its first span's
 * box `firstRect` in base px or null) to the capturing step when the
 * capture is of its type. `removeMarkup(pageNum, id)` deletes an earlier
 * markup. Answers whether a step took it.
 */
export function handOverToCapturingStep(record, pageNum, firstRect, removeMarkup, win = globalThis) {
  const stepId = win.automationMarkupStepId;
  if (!stepId || win.automationMarkupType !== record.type) return false;
  const steps = Array.isArray(win.automationWorkflow) ? win.automationWorkflow : [];
  const step = steps.find((entry) => entry?.id === stepId);
  if (!step) return false;
  for (const id of Array.isArray(step.elementIds) ? [...step.elementIds] : []) {
    for (const [page, list] of win.highlights ?? []) {
      if ((list ?? []).some((entry) => String(entry.id) === String(id))) removeMarkup(page, id);
    }
  }
  record.automationStepId = stepId;
  step.elementIds = [String(record.id)];
  step.config = { ...step.config, page: pageNum, color: record.color };
  if (firstRect) Object.assign(step.config, { x: firstRect.x, y: firstRect.y });
  if (typeof win.exitAutomationMarkupMode === "function") win.exitAutomationMarkupMode();
  return true;
}
