// After undo or redo every element node is built again by its tool, which
// knows nothing of steps: the text boxes of steps get their step look back
// (variable placeholders their read-only placeholder), placeholders show
// their current text, and the badges and selection marks return.

import { findElementRecord } from "../../interaction/element-dom.js";
import { markStepTextNode } from "./place.js";
import { markStepElementsSelected, nodesOfElement, updateStepBadges } from "./remove.js";
import { workflowSteps } from "./workflow-access.js";
import { updateAllPlaceholders } from "../data/preview.js";
import { getSelectedStepId } from "../sidebar/workflow.js";

/** Puts the step marks back on rebuilt element nodes. */
export function restoreStepNodeMarks() {
  for (const step of workflowSteps()) {
    if (step?.type !== "add-text") continue;
    for (const id of Array.isArray(step.elementIds) ? step.elementIds : []) {
      for (const node of nodesOfElement(id)) {
        const { record } = findElementRecord(node);
        if (record && node.classList.contains("annotation-text")) markStepTextNode(node, record, step);
      }
    }
  }
  updateAllPlaceholders();
  updateStepBadges();
  if (getSelectedStepId()) markStepElementsSelected(getSelectedStepId());
}
