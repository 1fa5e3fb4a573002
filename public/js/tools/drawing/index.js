// Entry of the freehand tool: its node builder for "drawings" (made when
// this module is imported), the Draw button and its picker, the tool's
// exit from the tool modes, the canvases of page boxes built while it is
// on, and the canvases made again after undo and redo rebuilt the nodes.

import { registerElementTool } from "../../elements/node-builders.js";
import { provideHook } from "../../wiring/hooks.js";
import { setMode, isModeOn } from "../modes/flags.js";
import { hidePickerOnOutsideClick, showPickerAt } from "../modes/pickers.js";
import { resetModes } from "../modes/reset.js";
import { disableDrawingOnPages, enableDrawingOnPages, observeForDrawing, pen, saveDrawing } from "./canvases.js";
import { renderDrawing } from "./drawing-node.js";
import { redrawPath } from "./strokes.js";
import { byIdOrNull } from "../../dom.js";

export { disableDrawingOnPages, enableDrawingOnPages, redrawPath, renderDrawing, saveDrawing };

const BUTTON_ID = "draw-mode";
const PICKER_ID = "draw-picker";
const DRAW_FLAG = "isDrawMode";
const KEEP_PICKER = `#${BUTTON_ID}, .toolbar-dropdown, .toolbar-dropdown-content`;

registerElementTool("drawings", {
  buildNode: (record, { pageBox, originalPage, zoom, isCurrent }) =>
    renderDrawing(record, pageBox, originalPage, { zoom, isCurrent }),
});

function onDrawButton(event) {
  resetModes();
  setMode(DRAW_FLAG, true);
  event.currentTarget.classList.add("active");
  showPickerAt(byIdOrNull(PICKER_ID), event.currentTarget);
  enableDrawingOnPages();
}

function bindPicker() {
  const colour = byIdOrNull("draw-color", HTMLInputElement);
  const width = byIdOrNull("draw-stroke-width", HTMLInputElement);
  const shown = byIdOrNull("stroke-width-value");
  colour?.addEventListener("input", () => {
    pen.color = colour.value;
  });
  width?.addEventListener("input", () => {
    pen.width = Number(width.value) || pen.width;
    if (shown) shown.textContent = String(pen.width);
  });
  hidePickerOnOutsideClick(byIdOrNull(PICKER_ID), KEEP_PICKER);
}

/** Binds the Draw button and its picker and provides the tool to the page, mode and rebuild hooks. */
export function installDrawing() {
  bindPicker();
  byIdOrNull(BUTTON_ID)?.addEventListener("click", onDrawButton);
  // resetModes has turned the flag off before this exit runs.
  provideHook("resetModes", disableDrawingOnPages);
  provideHook("attachPageToolHandlers", (pageBox) => {
    if (isModeOn(DRAW_FLAG)) observeForDrawing(pageBox);
  });
  provideHook("rebuildToolCanvases", () => {
    if (isModeOn(DRAW_FLAG)) enableDrawingOnPages();
  });
}
