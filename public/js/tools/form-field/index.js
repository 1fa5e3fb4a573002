// Entry of the form-field tool: its registration for "inputBoxes" (the node
// builder, made when this module is imported so every rebuild and paste
// finds it; fields are deleted through the shared path and created in the
// output by the export's form-field drawer), and `installFormFieldTool`,
// which binds the Field button and its picker, registers box drawing with
// the page building and the re-arm after a load, and publishes the icon
// function automation uses.

import { registerElementTool } from "../../elements/node-builders.js";
import { provideHook } from "../../wiring/hooks.js";
import { setMode } from "../modes/flags.js";
import { hidePicker, hidePickerOnOutsideClick, showPickerAt } from "../modes/pickers.js";
import { resetModes } from "../modes/reset.js";
import { attachBoxDrawing } from "./box-drawing.js";
import { getFormFieldTypeIcon } from "./icons.js";
import { addAnotherOption, buildFormFieldNode, insertFormField } from "./insert.js";

export { addAnotherOption, getFormFieldTypeIcon, insertFormField };
export { openDropdownOptionsEditor, openLabelEditor } from "./dialogs.js";

const BUTTON_ID = "box-mode";
const PICKER_ID = "form-field-picker";

registerElementTool("inputBoxes", { buildNode: buildFormFieldNode });

// The type the picker chose last; fields drawn in box-drawing mode take it.
let currentFieldType = "text";

/** The type drawn fields take: the picker's last choice ("text" at start). */
export function getCurrentFieldType() {
  return currentFieldType;
}

function onFieldButton(event) {
  const button = event.currentTarget;
  resetModes();
  button.classList.add("active");
  showPickerAt(document.getElementById(PICKER_ID), button);
}

function bindPicker(picker) {
  for (const option of picker?.querySelectorAll(".form-field-option") ?? []) {
    const icon = document.createElement("span");
    icon.className = "form-field-option-icon";
    icon.innerHTML = getFormFieldTypeIcon(option.dataset.type);
    option.prepend(icon);
    option.addEventListener("click", (event) => {
      event.stopPropagation();
      currentFieldType = option.dataset.type;
      hidePicker(picker);
      insertFormField(currentFieldType);
    });
  }
}

/** Binds the Field button and its picker, registers box drawing and the re-arm. */
export function installFormFieldTool() {
  const picker = document.getElementById(PICKER_ID);
  bindPicker(picker);
  hidePickerOnOutsideClick(picker, `#${BUTTON_ID}`);
  document.getElementById(BUTTON_ID)?.addEventListener("click", onFieldButton);
  provideHook("attachPageToolHandlers", (pageBox) => attachBoxDrawing(pageBox, getCurrentFieldType));
  provideHook("rearmTool", (buttonId) => {
    if (buttonId === BUTTON_ID) setMode("isDrawingMode", true);
  });
}

/**
 * The field kinds' icon function.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { getFormFieldTypeIcon } };
}
