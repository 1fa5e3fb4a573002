// Opening and closing the sidebar, the add-step menu, Escape, and a press
// on the sidebar's own surface clearing the editor's element selection.

import { getCurrentPdf, getPdfDoc } from "../../state/loaded-state.js";
import { selectElement } from "../../interaction/selection.js";
import { resetModes } from "../../tools/modes/reset.js";
import { SIDEBAR_ID } from "./markup.js";
import { renderWorkflowList } from "./list.js";
import { addStep } from "./steps.js";
import { updateFilenameTemplate, updateGenerateButton } from "./output.js";
import { isReady, pageBoxes } from "./workflow.js";
import {
  getAutomationCommentStepId,
  getAutomationMarkupStepId,
  getPendingAutomationComment,
  getPlacementMode,
  setAutomationMode,
} from "../../state/automation-state.js";
import { cancelPendingAction } from "../placement/capture-modes.js";
import { setupPageDropZones } from "../placement/place.js";

const VISIBLE = "visible";
const BODY_CLASS = "template-mode-active";
const TOOLBAR_BUTTON_ID = "template-mode";
const INTERACTIVE = "input, button, select, textarea, label, .variable-column-btn";
const PENDING_STATE = [
  getPlacementMode,
  getAutomationMarkupStepId,
  getAutomationCommentStepId,
  getPendingAutomationComment,
];

function sidebar() {
  return document.getElementById(SIDEBAR_ID);
}

/** True while the sidebar is open. */
export function isAutomationOpen() {
  return sidebar()?.classList.contains(VISIBLE) === true;
}

function documentOpen() {
  return Boolean(getPdfDoc() || getCurrentPdf()) || pageBoxes().length > 0;
}

/** True while a placement, markup capture or comment placement waits for the user. */
export function hasPendingAction() {
  return PENDING_STATE.some((read) => read() !== null && read() !== undefined);
}

function cancelPending() {
  cancelPendingAction();
}

// The mode flag, the sidebar, the page's class and the toolbar button's mark, all on or all off.
function markOpen(on) {
  setAutomationMode(on);
  sidebar()?.classList.toggle(VISIBLE, on);
  document.body.classList.toggle(BODY_CLASS, on);
  document.getElementById(TOOLBAR_BUTTON_ID)?.classList.toggle("active", on);
}

function open() {
  resetModes();
  markOpen(true);
  updateGenerateButton();
  updateFilenameTemplate();
  renderWorkflowList();
  setupPageDropZones();
}

function close() {
  markOpen(false);
  hideAddStepMenu();
  cancelPending();
}

/** Opens the sidebar (only while a document is open) or closes it. */
export function toggleAutomationMode() {
  if (isAutomationOpen()) close();
  else if (documentOpen()) open();
}

/**
 * The Escape key while the sidebar is open: cancels a pending placement
 * first, else closes the sidebar. Answers whether it did something.
 */
export function escapeAutomation() {
  if (!isAutomationOpen()) return false;
  if (hasPendingAction()) cancelPending();
  else close();
  return true;
}

function menu() {
  return document.getElementById("add-step-menu");
}

function hideAddStepMenu() {
  const node = menu();
  if (node) node.hidden = true;
}

function onMenuEntry(event) {
  const entry = event.target instanceof Element ? event.target.closest("[data-step-type]") : null;
  if (!entry) return;
  hideAddStepMenu();
  if (!isReady()) {
    window.alert("Please wait for the page to fully load");
    return;
  }
  addStep(entry.dataset.stepType);
}

function onDocumentClick(event) {
  const node = menu();
  if (!node || node.hidden) return;
  const target = event.target;
  if (target instanceof Node && (node.contains(target) || document.getElementById("add-step-btn")?.contains(target)))
    return;
  hideAddStepMenu();
}

function onSidebarPress(event) {
  if (event.target instanceof Element && event.target.closest(INTERACTIVE)) return;
  selectElement(null);
}

/** Binds the close and add buttons, the menu, the outside clicks and the sidebar's own presses. */
export function bindSidebarMode() {
  document.getElementById("template-exit-btn")?.addEventListener("click", () => {
    if (isAutomationOpen()) close();
  });
  document.getElementById(TOOLBAR_BUTTON_ID)?.addEventListener("click", toggleAutomationMode);
  document.getElementById("add-step-btn")?.addEventListener("click", () => {
    const node = menu();
    if (node) node.hidden = !node.hidden;
  });
  menu()?.addEventListener("click", onMenuEntry);
  document.addEventListener("click", onDocumentClick);
  sidebar()?.addEventListener("mousedown", onSidebarPress);
}
