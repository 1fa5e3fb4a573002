// Entry of the placement of step elements: `windowPublication` gives the
// window's writer what the tests call; `installAutomationPlacement` provides the hooks the markup and
// signature tools and Escape call, gives every page box (now and when built) the
// click of placement mode, puts the step marks back on nodes rebuilt by
// undo and redo, follows typing in step text boxes, and lets the
// signature pad forget a step it no longer captures for.

import { provideHook, provideHooks } from "../../wiring/hooks.js";
import {
  cancelPendingAction,
  enterCommentPlacementMode,
  enterPlacementMode,
  exitAutomationMarkupMode,
} from "./capture-modes.js";
import { forgetPadStep, takeSignaturePadForStep, uploadImageForStep } from "./captured-content.js";
import { addPageDropZone, handlePlacement, setupPageDropZones, startStepPlacement } from "./place.js";
import { markStepElementsSelected, removeStepElement, removeStepElements, updateStepBadges } from "./remove.js";
import { restoreStepNodeMarks } from "./rebuilt-nodes.js";
import { updateStepElements } from "./sync.js";
import { followStepTextBoxes } from "./text-follow.js";

/** The functions this module publishes under the test object, by name (the page calls them through imports). */
export const PLACEMENT_TEST_FUNCTIONS = Object.freeze({
  startStepPlacement,
  handlePlacement,
  enterPlacementMode,
  enterCommentPlacementMode,
  cancelPendingAction,
  uploadImageForStep,
  updateStepElements,
  removeStepElement,
  removeStepElements,
  markStepElementsSelected,
  updateStepBadges,
});

let installed = false;

/** Publishes the placement functions and binds the page-wide parts (once). */
export function installAutomationPlacement() {
  if (installed) return;
  installed = true;
  provideHooks({ cancelPendingAction, exitAutomationMarkupMode, takeSignaturePadForStep });
  provideHook("attachPageToolHandlers", (pageBox) => addPageDropZone(pageBox));
  provideHook("rebuildToolCanvases", restoreStepNodeMarks);
  setupPageDropZones();
  followStepTextBoxes();
  document.getElementById("close-signature")?.addEventListener("click", forgetPadStep);
  document.getElementById("signature-mode")?.addEventListener("click", forgetPadStep);
}

/**
 * The placement functions, for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { testValues: { ...PLACEMENT_TEST_FUNCTIONS } };
}
