// Entry of the placement of step elements: `installAutomationPlacement`
// publishes under the test object what the tests call, on window the
// automation state's live properties, provides the hooks the markup and
// signature tools and Escape call, gives every page box (now and when built) the
// click of placement mode, puts the step marks back on nodes rebuilt by
// undo and redo, follows typing in step text boxes, and lets the
// signature pad forget a step it no longer captures for.

import { publishAutomationState } from "../../state/automation-state.js";
import { provideHook, provideHooks } from "../../wiring/hooks.js";
import { publishForTests } from "../../wiring/test-object.js";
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
export function installAutomationPlacement({ win = window } = {}) {
  publishForTests(PLACEMENT_TEST_FUNCTIONS, win);
  publishAutomationState(win);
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
