// What a load does with the tools and the zoom once its page boxes exist:
// the remembered tool is restored (one-shot tools become the Select tool)
// and, in narrow windows, the first page is fitted into view.

import { activeToolButtonId } from "../render/page-build.js";
import { batchTextSelection, toggleTextSelection } from "../tools/modes/index.js";
import { clampZoom, setCurrentZoom } from "../state/view-state.js";
import { calculateZoomScale } from "../view/zoom-math.js";
import { hooks } from "../wiring/hooks.js";
import { queryOrNull } from "../dom.js";

export { activeToolButtonId };

const SELECT_TOOL_ID = "default-mode";
// Tools that do one thing and end; after a load the Select tool takes over.
const ONE_SHOT_TOOL_IDS = new Set(["default-mode", "text-mode", "signature-mode", "image-mode", "black-box-mode"]);
// Tools that stay armed across a load.
const REARMED_TOOL_IDS = new Set(["box-mode", "edit-text-mode"]);
const LOCK_TOOL_ID = "lock-mode";
const FIT_MAX_WINDOW_WIDTH = 1024;

/** Gives every page box the text-layer mode of class `modeClass` ("edit-text-mode" → Edit Text). */
export function setPagesMode(modeClass) {
  toggleTextSelection(String(modeClass).replace(/-mode$/, ""));
}

/** Makes the Select tool the active one, with text selection on in every page. */
export function activateSelectTool() {
  for (const button of document.querySelectorAll(".toolbar .active")) button.classList.remove("active");
  document.getElementById(SELECT_TOOL_ID)?.classList.add("active");
  setPagesMode("default-mode");
}

/** Resets the tool modes, then restores the tool `rememberedId` the way a load does. */
export function activateRememberedTool(rememberedId) {
  // The reset and the restored tool each set the pages' text-layer mode;
  // one pass over the spans gives the same pages.
  batchTextSelection(() => restoreTool(rememberedId));
}

function restoreTool(rememberedId) {
  hooks.resetModes();
  if (!rememberedId || ONE_SHOT_TOOL_IDS.has(rememberedId)) {
    activateSelectTool();
    return;
  }
  for (const button of document.querySelectorAll(".toolbar .active")) {
    if (button.id !== LOCK_TOOL_ID) button.classList.remove("active");
  }
  if (REARMED_TOOL_IDS.has(rememberedId)) {
    document.getElementById(rememberedId)?.classList.add("active");
    hooks.rearmTool(rememberedId);
  }
}

/**
 * In windows up to 1024 px wide, sets the zoom so that the first page fits
 * the page area (the "page-fit" preset, within 0.1..10).
 */
export function fitFirstPageZoom() {
  if (window.innerWidth > FIT_MAX_WINDOW_WIDTH) return;
  const container = document.getElementById("pdf-container");
  const canvas = container ? queryOrNull(".page canvas", HTMLCanvasElement, container) : null;
  if (!container || !canvas) return;
  const content = { width: Number(canvas.dataset.baseWidth), height: Number(canvas.dataset.baseHeight) };
  const size = { width: container.clientWidth, height: container.clientHeight };
  const zoom = calculateZoomScale("page-fit", size, content, content.width > content.height);
  if (!Number.isFinite(zoom)) return;
  setCurrentZoom(clampZoom(zoom));
}
