// The two pending actions besides placement mode: text-markup capture (the
// editor's own highlight, strike-through or underline tool makes the
// step's markup) and comment placement (the next click on a page places
// the step's comment). `cancelPendingAction` leaves all three.

import { resetModes } from "../../tools/modes/reset.js";
import { hidePlacementBanner, showPlacementBanner } from "../../view/placement-banner.js";
import { exitPlacementMode } from "./place.js";
import { MARKUP_STEPS, markupBannerText } from "./step-records.js";

const COMMENT_BANNER = "Click to place comment";
const COMMENT_CURSOR_CLASS = "comment-mode-cursor";

const pageArea = () => document.querySelector(".pdf-main-container");

/** Leaves markup capture: the step forgotten, the banner hidden, the tool modes reset. */
export function exitAutomationMarkupMode() {
  globalThis.automationMarkupStepId = null;
  globalThis.automationMarkupType = null;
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
  globalThis.automationMarkupStepId = stepId;
  globalThis.automationMarkupType = markup.kind;
  showPlacementBanner(markupBannerText(type), () => globalThis.cancelPendingAction?.());
  document.getElementById(markup.buttonId)?.click();
}

/** Leaves comment placement: no pending step, no comment cursor, no banner. */
export function exitCommentPlacementMode() {
  globalThis.automationCommentStepId = null;
  pageArea()?.classList.remove(COMMENT_CURSOR_CLASS);
  hidePlacementBanner();
}

/** Starts comment placement for step `stepId`: the next click on a page places its comment. */
export function enterCommentPlacementMode(stepId) {
  exitPlacementMode();
  globalThis.automationCommentStepId = stepId;
  pageArea()?.classList.add(COMMENT_CURSOR_CLASS);
  showPlacementBanner(COMMENT_BANNER, exitCommentPlacementMode);
}

/** Leaves placement mode, markup capture and comment placement. */
export function cancelPendingAction() {
  exitPlacementMode();
  if (globalThis.automationMarkupStepId) exitAutomationMarkupMode();
  exitCommentPlacementMode();
}
