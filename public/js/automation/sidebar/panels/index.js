// The configuration panel of a step: its type's fields, chosen by type.
// The condition block is added by the panel host.

import { STEP_TYPES } from "../../step-types.js";
import { DOCUMENT_PANELS } from "./document-panels.js";
import { elementPanel } from "./element-panels.js";
import { mergePanel } from "./merge-panel.js";
import { PAGE_PANELS } from "./page-panels.js";
import { variablesPanel } from "./variables-panel.js";

/** The nodes of `step`'s configuration panel (without its condition block). */
export function renderStepConfigPanel(step) {
  if (step.type === "add-variables") return variablesPanel(step);
  if (step.type === "merge-pdfs") return mergePanel(step);
  if (STEP_TYPES[step.type]?.placesElements) return elementPanel(step);
  const panel = PAGE_PANELS[step.type] ?? DOCUMENT_PANELS[step.type];
  return panel ? panel(step).filter(Boolean) : [];
}
