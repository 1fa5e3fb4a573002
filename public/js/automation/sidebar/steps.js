// Adding, selecting and deleting workflow steps. Element steps
// act on the page through placement.

import { STEP_TYPES, generateStepId, getDefaultConfig, isStepType } from "../step-types.js";
import { findStep, getSelectedStepId, getWorkflow, hasVariablesStep, openPanels, setWorkflow } from "./workflow.js";
import { selectStep } from "./cards.js";
import { stepsChanged } from "./step-store.js";
import { showStepConfig } from "./panel-host.js";
import { updateFilenameTemplate, updateGenerateButton } from "./output.js";
import { updateDeletePageMarkers, updateRotationPreview } from "./previews.js";
import { enterCommentPlacementMode } from "../placement/capture-modes.js";
import { openFreehandForStep, openSignatureForStep } from "../placement/captured-content.js";
import { startStepPlacement } from "../placement/place.js";
import { removeStepElements, updateStepBadges } from "../placement/remove.js";
import { updateStepElements } from "../placement/sync.js";
import { updateAllPlaceholders, updatePreviewNavigator } from "../data/preview.js";
import { setAutomationCSVData } from "../../state/automation-state.js";

// What adding a step starts, by type: the picture steps open their panel
// (and the pad of a drawn or signed picture), a comment waits for its
// place, the other element steps are placed at once.
const OWN_STARTS = {
  "add-image": (id) => showStepConfig(id),
  "add-signature": (id) => {
    showStepConfig(id);
    openSignatureForStep(id);
  },
  "add-freehand": (id) => {
    showStepConfig(id);
    openFreehandForStep(id);
  },
  "add-comment": (id) => enterCommentPlacementMode(id),
};
const STEP_STARTS = Object.freeze(
  Object.fromEntries(
    Object.entries(STEP_TYPES).map(([type, row]) => [
      type,
      OWN_STARTS[type] ?? (row.placesElements ? (id) => startStepPlacement(id, type) : () => {}),
    ]),
  ),
);

function refreshOutputs() {
  updateGenerateButton();
  updateFilenameTemplate();
}

/**
 * Adds a step of `type` with a new id, the type's defaults and no
 * elements, selects it and starts its content capture or placement.
 * Answers the step, or null for an unknown type.
 */
export function addStep(type) {
  if (!isStepType(type)) return null;
  const step = { id: generateStepId(), type, config: getDefaultConfig(type), elementIds: [] };
  getWorkflow().push(step);
  stepsChanged();
  selectStep(step.id);
  refreshOutputs();
  STEP_STARTS[type](step.id);
  return step;
}

/**
 * Follows the changes of the steps: unless only its condition changed, a
 * changed step's elements follow its configuration.
 */
export function followStepElements(change) {
  if (change.kind !== "update") return;
  const keys = Object.keys(change.changes);
  if (!(keys.length === 1 && keys[0] === "condition")) updateStepElements(change.id, change.changes);
}

function hasContent(step) {
  const config = step.config ?? {};
  return Boolean(
    String(config.text ?? "") !== "" || config.imageData || config.signatureData || (step.elementIds ?? []).length > 0,
  );
}

/** Deletes the step, asking first when it holds text, an image, a signature or placed elements. */
export function confirmRemoveStep(id) {
  const step = findStep(id);
  if (!step) return false;
  if (hasContent(step)) {
    const name = STEP_TYPES[step.type]?.name ?? step.type;
    if (!window.confirm(`Delete "${name}" step? This cannot be undone.`)) return false;
  }
  removeStep(id);
  return true;
}

/**
 * Deletes the step (a Variables step takes every variable text step with
 * it), its added pages and its elements; drops the CSV table when no
 * Variables step remains; renumbers the badges and redraws.
 */
export function removeStep(id) {
  const step = findStep(id);
  if (!step) return;
  const doomed = STEP_TYPES[step.type]?.holdsVariables
    ? getWorkflow().filter(
        (entry) => entry === step || (STEP_TYPES[entry.type]?.variableText && entry.config?.isVariable === true),
      )
    : [step];
  for (const entry of doomed) removeStepElements(entry.id);
  const gone = new Set(doomed);
  setWorkflow(getWorkflow().filter((entry) => !gone.has(entry)));
  for (const entry of doomed) openPanels().delete(entry.id);
  if (!hasVariablesStep()) {
    setAutomationCSVData(null);
    updatePreviewNavigator();
    updateAllPlaceholders();
  }
  updateStepBadges();
  if (doomed.some((entry) => entry.id === getSelectedStepId())) selectStep(null);
  stepsChanged();
  refreshOutputs();
  updateDeletePageMarkers();
  updateRotationPreview();
}
