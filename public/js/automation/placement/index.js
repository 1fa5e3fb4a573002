// Entry of the placement of step elements: `installAutomationPlacement`
// publishes on window what the host scripts and the tests call (and the
// automation state's live properties), provides the hooks the markup and
// signature tools and Escape call, gives every page box (now and when built) the
// click of placement mode, puts the step marks back on nodes rebuilt by
// undo and redo, follows typing in step text boxes, and lets the
// signature pad forget a step it no longer captures for.

import { publishAutomationState } from "../../state/automation-state.js";
import { provideHooks } from "../../wiring/hooks.js";
import { registerLaterPart } from "../../wiring/later-parts.js";
import { hidePlacementBanner, showPlacementBanner } from "../../view/placement-banner.js";
import {
  cancelPendingAction,
  enterAutomationMarkupMode,
  enterCommentPlacementMode,
  enterPlacementMode,
  exitAutomationMarkupMode,
  exitCommentPlacementMode,
  exitPlacementMode,
} from "./capture-modes.js";
import {
  clearFreehandForStep,
  clearImageForStep,
  clearSignatureForStep,
  forgetPadStep,
  openFreehandForStep,
  openSignatureForStep,
  takeSignaturePadForStep,
  updateAutomationElementContent,
  uploadImageForStep,
  uploadSignatureForStep,
} from "./captured-content.js";
import { addPageDropZone, handlePlacement, setupPageDropZones, startStepPlacement } from "./place.js";
import { markStepElementsSelected, removeStepElement, removeStepElements, updateStepBadges } from "./remove.js";
import { restoreStepNodeMarks } from "./rebuilt-nodes.js";
import { handleAutomationCommentClick } from "./step-comments.js";
import { updateStepElements } from "./sync.js";
import { followStepTextBoxes } from "./text-follow.js";

/** The functions this module publishes on window, by name. */
export const PLACEMENT_FUNCTIONS = Object.freeze({
  startStepPlacement,
  handlePlacement,
  enterPlacementMode,
  exitPlacementMode,
  setupPageDropZones,
  enterAutomationMarkupMode,
  exitAutomationMarkupMode,
  enterCommentPlacementMode,
  exitCommentPlacementMode,
  handleAutomationCommentClick,
  showPlacementBanner,
  hidePlacementBanner,
  cancelPendingAction,
  openSignatureForStep,
  openFreehandForStep,
  uploadSignatureForStep,
  uploadImageForStep,
  clearSignatureForStep,
  clearImageForStep,
  clearFreehandForStep,
  updateAutomationElementContent,
  takeSignaturePadForStep,
  updateStepElements,
  removeStepElement,
  removeStepElements,
  markStepElementsSelected,
  updateStepBadges,
});

let installed = false;

/** Publishes the placement functions and binds the page-wide parts (once). */
export function installAutomationPlacement({ win = window } = {}) {
  Object.assign(win, PLACEMENT_FUNCTIONS);
  publishAutomationState(win);
  if (installed) return;
  installed = true;
  provideHooks({ cancelPendingAction, exitAutomationMarkupMode, takeSignaturePadForStep });
  registerLaterPart("attachPageToolHandlers", (pageBox) => addPageDropZone(pageBox));
  registerLaterPart("rebuildToolCanvases", restoreStepNodeMarks);
  setupPageDropZones();
  followStepTextBoxes();
  document.getElementById("close-signature")?.addEventListener("click", forgetPadStep);
  document.getElementById("signature-mode")?.addEventListener("click", forgetPadStep);
}
