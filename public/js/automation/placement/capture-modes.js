// The three pending actions: placement mode (the next click on a page
// places the step's element), text-markup capture (the editor's own
// highlight, strike-through or underline tool makes the step's markup) and
// comment placement (the next click on a page places the step's comment).
// `cancelPendingAction` leaves all three.

import { resetModes } from "../../tools/modes/reset.js";
import { hidePlacementBanner, showPlacementBanner } from "../../view/placement-banner.js";
import { MARKUP_STEPS, markupBannerText, placementBannerText } from "./step-records.js";
import {
  getAutomationMarkupStepId,
  setAutomationCommentStepId,
  setAutomationMarkupStepId,
  setAutomationMarkupType,
  setPlacementMode,
} from "../../state/automation-state.js";

const COMMENT_BANNER = "Click to place comment";
const COMMENT_CURSOR_CLASS = "comment-mode-cursor";
const PLACING_CLASS = "automation-placing";

const pageArea = () => document.querySelector(".pdf-main-container");

/** Leaves placement mode: no pending step, no crosshair, no banner. */
export function exitPlacementMode() {
  setPlacementMode(null);
  document.body.classList.remove(PLACING_CLASS);
  hidePlacementBanner();
}

/** Enters placement mode for step `stepId`: the next click on a page places its element. */
export function enterPlacementMode(stepId, type) {
  setPlacementMode({ stepId, type });
  document.body.classList.add(PLACING_CLASS);
  showPlacementBanner(placementBannerText(type), cancelPendingAction);
}

/** Leaves markup capture: the step forgotten, the banner hidden, the tool modes reset. */
export function exitAutomationMarkupMode() {
  setAutomationMarkupStepId(null);
  setAutomationMarkupType(null);
  hidePlacementBanner();
  resetModes();
}

/**
 * Starts markup capture for step `stepId` of markup type `type`: the
 * banner "Drag over text to <kind>", the tool modes reset and the
 * editor's matching markup tool switched on through its toolbar button.
 */
export function enterAutomationMarkupMode(stepId, type) {
  const markup = MARKUP_STEPS[type];
  if (!markup) return;
  exitPlacementMode();
  resetModes();
  setAutomationMarkupStepId(stepId);
  setAutomationMarkupType(markup.kind);
  showPlacementBanner(markupBannerText(type), cancelPendingAction);
  document.getElementById(markup.buttonId)?.click();
}

/** Leaves comment placement: no pending step, no comment cursor, no banner. */
export function exitCommentPlacementMode() {
  setAutomationCommentStepId(null);
  pageArea()?.classList.remove(COMMENT_CURSOR_CLASS);
  hidePlacementBanner();
}

/** Starts comment placement for step `stepId`: the next click on a page places its comment. */
export function enterCommentPlacementMode(stepId) {
  exitPlacementMode();
  setAutomationCommentStepId(stepId);
  pageArea()?.classList.add(COMMENT_CURSOR_CLASS);
  showPlacementBanner(COMMENT_BANNER, exitCommentPlacementMode);
}

/** Leaves placement mode, markup capture and comment placement. */
export function cancelPendingAction() {
  exitPlacementMode();
  if (getAutomationMarkupStepId()) exitAutomationMarkupMode();
  exitCommentPlacementMode();
}
