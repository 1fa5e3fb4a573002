// Entry of the tool modes: the core of leaving them (provided first to the
// "resetModes" hook, so every tool's exit runs after it), the Select
// button, the touch handling's question, and the window's names: `resetModes`
// there, the mode flags as live properties and `toggleTextSelection` for the
// tests.
//
// How a tool takes part:
// - its button handler calls `resetModes()` first, then `setMode(flag, true)`
//   (flags.js) and lights its button;
// - `provideHook("resetModes", exit)` adds what leaving its mode
//   needs beyond the flags, pickers and buttons handled here;
// - `provideHook("attachPageToolHandlers", (pageBox, originalPage) => ...)`
//   attaches its page handlers to every page box a load, a blank page or a
//   restore builds;
// - `provideHook("rearmTool", (buttonId) => ...)` re-arms it after a
//   load when `buttonId` is its button.

import { isTouchGestureMode, modeFlagProperties } from "./flags.js";
import { registerCoreReset, resetModes } from "./reset.js";
import { toggleTextSelection } from "./text-selection.js";
import { provideHook } from "../../wiring/hooks.js";

export { MODE_FLAG_NAMES, isModeOn, setMode } from "./flags.js";
export { TOOL_PICKER_IDS, hideToolPickers, resetModes } from "./reset.js";
export {
  TEXT_LAYER_MODE_CLASSES,
  batchTextSelection,
  textLayerModeClass,
  toggleTextSelection,
} from "./text-selection.js";

const SELECT_BUTTON_ID = "default-mode";

/** The Select tool: no tool mode, the Select button lit, page text selectable. */
export function activateSelectTool() {
  resetModes();
  document.getElementById(SELECT_BUTTON_ID)?.classList.add("active");
  toggleTextSelection("default");
}

let installed = false;

/** Registers the core reset, answers the touch handling's question and binds the Select button. */
export function installToolModes() {
  if (installed) return;
  installed = true;
  registerCoreReset();
  provideHook("isTouchGestureMode", isTouchGestureMode);
  document.getElementById(SELECT_BUTTON_ID)?.addEventListener("click", activateSelectTool);
}

/**
 * `resetModes` on the window; the mode flags as live properties and the text selection's mode for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { resetModes }, testLive: modeFlagProperties(), testValues: { toggleTextSelection } };
}
