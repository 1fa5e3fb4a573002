// Entry of the text-box tool and its text bar: the tool's registration for
// "annotations" (node builder and handle placer, made when this module is
// imported so every rebuild finds them; its boxes are deleted through the
// shared path and drawn by the export's text-box drawer), and
// `installTextBox`, which binds the Text button, the text bar's controls
// and the variable button, and publishes the functions other scripts call
// on window.

import { registerElementTool } from "../../elements/node-builders.js";
import { adjustTextareaSize } from "./fit.js";
import { buildTextboxNode, insertTextboxInViewport } from "./insert.js";
import { bindTextBar, resetTextBar } from "./text-bar.js";
import { addDeleteButtonToAnnotation, createTextResizeHandles, updateTextHandles } from "./text-handles.js";
import { bindVariableButton } from "./variables.js";

export { buildTextboxNode, insertTextboxInViewport };

function onTextButton() {
  resetTextBar();
  insertTextboxInViewport();
}

registerElementTool("annotations", { buildNode: buildTextboxNode, placeHandles: updateTextHandles });

/** Binds the Text button, the text bar and the variable button. */
export function installTextBox() {
  bindTextBar();
  bindVariableButton();
  document.getElementById("text-mode")?.addEventListener("click", onTextButton);
}

/**
 * The text box's functions and the text bar's style buttons, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: {
      adjustTextareaSize,
      createTextResizeHandles,
      addDeleteButtonToAnnotation,
      boldBtn: document.getElementById("bold-btn"),
      italicBtn: document.getElementById("italic-btn"),
    },
  };
}
