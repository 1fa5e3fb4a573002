// Entry of the automation sidebar: builds its markup, binds its buttons,
// subscribes the list, the panel host and the step elements to the step
// changes; `windowPublication` gives the window's writer what the host
// scripts and automation call by name (and under the test object what only
// the tests call).

import { isDesktopApp } from "../../wiring/classic-globals.js";
import { provideHooks } from "../../wiring/hooks.js";
import { buildSidebar } from "./markup.js";
import { debouncedWorkflowListUpdate, followStepChanges, renderWorkflowList } from "./list.js";
import { selectStep } from "./cards.js";
import { onStepsChanged, updateStep } from "./step-store.js";
import { addStep, confirmRemoveStep, followStepElements, removeStep } from "./steps.js";
import { followPanelChanges, toggleStepConfig } from "./panel-host.js";
import { getStepSummary } from "./summaries.js";
import { updateFilenameTemplate, updateGenerateButton } from "./output.js";
import { updateDeletePageMarkers } from "./previews.js";
import { bindSidebarMode, toggleAutomationMode } from "./mode.js";
import { setReady } from "./workflow.js";
import { generateBatchPDFs } from "../batch/run.js";
import { previewNextRow, previewPrevRow, togglePreviewMode } from "../data/preview.js";

export {
  addStep,
  removeStep,
  confirmRemoveStep,
  updateStep,
  selectStep,
  toggleStepConfig,
  renderWorkflowList,
  updateGenerateButton,
  updateFilenameTemplate,
  toggleAutomationMode,
  getStepSummary,
};

/** The functions the sidebar publishes on window, by name. */
export const SIDEBAR_FUNCTIONS = Object.freeze({
  toggleAutomationMode,
  addStep,
  removeStep,
  confirmRemoveStep,
  updateStep,
  selectStep,
  toggleStepConfig,
  renderWorkflowList,
  updateGenerateButton,
  updateFilenameTemplate,
});

function bindFooterAndPreview() {
  // A real press (not a scripted click) makes the run's output a download
  // the user started, which the desktop host asks where to save.
  document.getElementById("template-generate-btn")?.addEventListener("click", (event) => {
    generateBatchPDFs({ userStarted: event.isTrusted === true });
  });
  for (const radio of document.querySelectorAll('#template-sidebar input[name="output-mode"]')) {
    radio.addEventListener("change", updateGenerateButton);
  }
  document.getElementById("preview-toggle")?.addEventListener("click", () => togglePreviewMode());
  document.getElementById("preview-prev")?.addEventListener("click", () => previewPrevRow());
  document.getElementById("preview-next")?.addEventListener("click", () => previewNextRow());
}

let installed = false;

/** Builds and binds the sidebar. */
export function installAutomationSidebar() {
  if (installed) return;
  installed = true;
  buildSidebar({ desktopHost: isDesktopApp() });
  bindSidebarMode();
  bindFooterAndPreview();
  // The elements follow a change first: the card's validation mark reads their text.
  onStepsChanged(followStepElements);
  onStepsChanged(followStepChanges);
  onStepsChanged(followPanelChanges);
  provideHooks({
    renderWorkflowList,
    debouncedWorkflowListUpdate,
    toggleAutomationMode,
    updateStep,
    updateGenerateButton,
    updateFilenameTemplate,
  });
  setReady(true);
  renderWorkflowList();
  updateGenerateButton();
}

/**
 * The sidebar's functions on the window; the page markers for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { ...SIDEBAR_FUNCTIONS }, testValues: { updateDeletePageMarkers } };
}
