// Entry of the text-box tool and its text bar: `installTextBox` binds the
// Text button, the text bar's controls and the variable button, and
// publishes the functions other scripts call on window. The node builder
// of "annotations" registers itself with the module that defines it.

import { adjustTextareaSize } from "./fit.js";
import { buildTextboxNode, insertTextboxInViewport } from "./insert.js";
import { bindTextBar, resetTextBar } from "./text-bar.js";
import { addDeleteButtonToAnnotation, createTextResizeHandles, updateTextHandles } from "./text-handles.js";
import { bindVariableButton, updateToolbarVariableButton } from "./variables.js";

export { buildTextboxNode, insertTextboxInViewport };

function onTextButton() {
  resetTextBar();
  insertTextboxInViewport();
}

/** Binds the Text button, the text bar and the variable button; publishes the tool's functions. */
export function installTextBox() {
  bindTextBar();
  bindVariableButton();
  document.getElementById("text-mode")?.addEventListener("click", onTextButton);
  Object.assign(window, {
    insertTextboxInViewport, adjustTextareaSize, createTextResizeHandles, updateTextHandles,
    addDeleteButtonToAnnotation, updateToolbarVariableButton,
  });
}
