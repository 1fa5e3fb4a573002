// Leaving every tool mode. The core steps live here; each tool adds its own
// exit (disarming a placement, turning off a mode it owns, making its
// canvases inactive) as a provider of the "resetModes" hook, and
// `resetModes` runs the core steps and every tool's exit.

import { getSelectedElement } from "../../elements/editor-state.js";
import { getIsPasswordProtected, watermarkSettings } from "../../state/page-settings.js";
import { hooks, provideHook } from "../../wiring/hooks.js";
import { clearModes } from "./flags.js";
import { toggleTextSelection } from "./text-selection.js";

/** The pickers a tool shows below its button (shown by the class `visible`). */
export const TOOL_PICKER_IDS = Object.freeze([
  "highlight-color-picker",
  "line-color-picker",
  "draw-picker",
  "form-field-picker",
  "table-size-picker",
]);
const PICKER_SHOWN = "visible";
const TEXT_BAR_ID = "text-controls";

// The password and watermark buttons stay lit while their setting is on.
function staysLit(button) {
  if (button.id === "lock-mode") return getIsPasswordProtected() === true;
  if (button.id === "watermark-mode") return watermarkSettings.enabled === true;
  return false;
}

/** Hides every tool picker. */
export function hideToolPickers() {
  for (const id of TOOL_PICKER_IDS) document.getElementById(id)?.classList.remove(PICKER_SHOWN);
}

/** Unlights every toolbar button but the password and watermark buttons while their settings are on. */
export function unlightToolButtons() {
  for (const button of document.querySelectorAll(".toolbar .active")) {
    if (!staysLit(button)) button.classList.remove("active");
  }
}

function resetCore() {
  clearModes();
  hideToolPickers();
  unlightToolButtons();
  if (!getSelectedElement()?.classList?.contains("annotation-text")) {
    document.getElementById(TEXT_BAR_ID)?.classList.remove("show");
  }
  toggleTextSelection("none");
}

/**
 * Leaves every tool mode: all mode flags off, the pickers hidden, the
 * toolbar unlit (see `unlightToolButtons`), the text bar hidden unless a
 * text box is selected, no page text selectable; then every exit the
 * tools registered runs. Every tool button calls it first.
 */
export function resetModes() {
  hooks.resetModes();
}

/** Provides the core steps as the first exit; called once at start-up, before any tool installs. */
export function registerCoreReset() {
  provideHook("resetModes", resetCore);
}
