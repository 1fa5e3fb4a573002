// A markup made while the automation captures one for a step (the
// automation state's markup step id and type, set by the automation's
// placement): the step owns the new markup alone, its earlier
// markup goes, and the step takes the page, the first span's place and the
// colour; then the automation's capture ends. Without a capture of this
// type nothing happens.

import {
  getAutomationMarkupStepId,
  getAutomationMarkupType,
  getAutomationWorkflow,
} from "../../state/automation-state.js";
import { hooks } from "../../wiring/hooks.js";
import { elementMaps } from "../../elements/element-maps.js";

/**
 * Hands `record` (just made on original page `pageNum`, its first span's
 * box `firstRect` in base px or null) to the capturing step when the
 * capture is of its type. `removeMarkup(pageNum, id)` deletes an earlier
 * markup. Answers whether a step took it.
 */
export function handOverToCapturingStep(record, pageNum, firstRect, removeMarkup) {
  const stepId = getAutomationMarkupStepId();
  if (!stepId || getAutomationMarkupType() !== record.type) return false;
  const steps = getAutomationWorkflow();
  const step = steps.find((entry) => entry?.id === stepId);
  if (!step) return false;
  for (const id of Array.isArray(step.elementIds) ? [...step.elementIds] : []) {
    for (const [page, list] of elementMaps.highlights) {
      if ((list ?? []).some((entry) => String(entry.id) === String(id))) removeMarkup(page, id);
    }
  }
  record.automationStepId = stepId;
  step.elementIds = [String(record.id)];
  step.config = { ...step.config, page: pageNum, color: record.color };
  if (firstRect) Object.assign(step.config, { x: firstRect.x, y: firstRect.y });
  hooks.exitAutomationMarkupMode();
  return true;
}
