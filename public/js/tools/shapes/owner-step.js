// Writing a shape's size and style into the automation step that owns it,
// so that the step places the shape as it now is.

import { findAutomationStepIdForElement } from "../../elements/element-kind.js";
import { refreshAutomationList } from "../../interaction/element-dom.js";
import { isLineShape } from "./geometry.js";
import { shapeStyleOf } from "./node.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";

// The step list is redrawn this long after a change of the bar (ms).
const LIST_REFRESH_DELAY_MS = 100;

function owningStep(node, pageNum) {
  const stepId = findAutomationStepIdForElement(node, pageNum);
  const workflow = getAutomationWorkflow();
  if (!stepId || !Array.isArray(workflow)) return null;
  return workflow.find((step) => step?.id === stepId) ?? null;
}

/** The style fields a step keeps for a shape of `record`: colour and stroke for lines, else border and fill. */
export function stepStyleOf(record) {
  const style = shapeStyleOf(record);
  if (isLineShape(record.type)) return { color: style.borderColor, strokeWidth: style.strokeWidth };
  return {
    borderColor: style.borderColor,
    borderWidth: style.hasBorder ? style.strokeWidth : 0,
    fillColor: style.hasFill ? style.fillColor : null,
  };
}

/**
 * Writes `fields` and the style of `record` into the configuration of the
 * step owning `node` (on page `pageNum`), then redraws the step list (after
 * a short delay when `delayed`). Answers whether a step owned it.
 */
export function writeOwningStep(node, pageNum, record, fields = {}, { delayed = false } = {}) {
  const step = owningStep(node, pageNum);
  if (!step) return false;
  step.config ??= {};
  Object.assign(step.config, fields, stepStyleOf(record));
  if (delayed) setTimeout(refreshAutomationList, LIST_REFRESH_DELAY_MS);
  else refreshAutomationList();
  return true;
}
