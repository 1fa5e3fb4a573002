// The configuration panel of a step: its type's fields, chosen by type.
// The condition block is added by the panel host.

import { STEP_TYPES } from "../../step-types.js";
import { DOCUMENT_PANELS } from "./document-panels.js";
import { elementPanel } from "./element-panels.js";
import { mergePanel } from "./merge-panel.js";
import { PAGE_PANELS } from "./page-panels.js";
import { variablesPanel } from "./variables-panel.js";

/**
 * The nodes of `step`'s configuration panel (without its condition block).
 * `edits.update(changes)` changes the step's configuration and
 * `edits.refresh()` draws the panel again after a choice that changes its
 * fields.
 */
export function renderStepConfigPanel(step, edits) {
  if (step.type === "add-variables") return variablesPanel(step, edits);
  if (step.type === "merge-pdfs") return mergePanel(step, edits);
  if (STEP_TYPES[step.type]?.placesElements) return elementPanel(step, edits);
  const panel = PAGE_PANELS[step.type] ?? DOCUMENT_PANELS[step.type];
  return panel ? panel(step, edits).filter(Boolean) : [];
}
