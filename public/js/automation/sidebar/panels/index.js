// The configuration panel of a step: its type's fields, chosen by type.
// The condition block is added by the panel host.

import { STEP_TYPES } from "../../step-types.js";
import { DOCUMENT_PANELS } from "./document-panels.js";
import { elementPanel } from "./element-panels.js";
import { mergePanel } from "./merge-panel.js";
import { PAGE_PANELS } from "./page-panels.js";
import { variablesPanel } from "./variables-panel.js";

const OWN_PANELS = { "add-variables": variablesPanel, "merge-pdfs": mergePanel, ...PAGE_PANELS, ...DOCUMENT_PANELS };
const noFields = () => [];

/**
 * Each step type's panel, `(step, edits) => nodes`: the element steps
 * share the placement panel, the others have their own (or none).
 */
export const STEP_PANELS = Object.freeze(
  Object.fromEntries(
    Object.entries(STEP_TYPES).map(([type, row]) => [
      type,
      row.placesElements ? elementPanel : (OWN_PANELS[type] ?? noFields),
    ]),
  ),
);

/**
 * The nodes of `step`'s configuration panel (without its condition block).
 * `edits.update(changes)` changes the step's configuration and
 * `edits.refresh()` draws the panel again after a choice that changes its
 * fields.
 */
export function renderStepConfigPanel(step, edits) {
  const panel = Object.hasOwn(STEP_PANELS, step.type) ? STEP_PANELS[step.type] : noFields;
  return [panel(step, edits)].flat().filter(Boolean);
}
