// Typing in a text box that belongs to a step copies its text into the
// step's `text` (variable placeholders and read-only boxes excepted), and
// the step list is redrawn once typing pauses while the sidebar is open.

import { findAutomationStepIdForElement, originalPageOf } from "../../elements/element-kind.js";
import { findStep, redrawWorkflowListQuietly } from "./workflow-access.js";

function isFollowedBox(node) {
  return (
    node instanceof HTMLTextAreaElement &&
    node.classList.contains("annotation-text") &&
    !node.classList.contains("variable-placeholder") &&
    !node.readOnly &&
    node.dataset.readonly !== "true"
  );
}

function onInput(event) {
  const node = event.target;
  if (!isFollowedBox(node)) return;
  const step = findStep(findAutomationStepIdForElement(node, originalPageOf(node)));
  if (!step) return;
  (step.config ??= {}).text = node.value;
  redrawWorkflowListQuietly();
}

let following = false;

/** Starts following typing in step text boxes (once). */
export function followStepTextBoxes(root = document) {
  if (following) return;
  following = true;
  root.addEventListener("input", onInput);
}
