// Entry of the text-box tool and its text bar: the Text button, the text
// bar's controls, the variable button, the node builder of "annotations",
// and the functions other scripts call on window.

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

bindTextBar();
bindVariableButton();
document.getElementById("text-mode")?.addEventListener("click", onTextButton);

Object.assign(window, {
  insertTextboxInViewport, adjustTextareaSize, createTextResizeHandles, updateTextHandles,
  addDeleteButtonToAnnotation, updateToolbarVariableButton,
});
