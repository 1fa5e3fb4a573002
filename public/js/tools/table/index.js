// Entry of the table tool: its registration for "tables" (node builder and
// handle placer, made when this module is imported so every rebuild and
// paste finds them; tables are deleted through the shared path and drawn
// by the export's table drawer), and `installTable`, which binds the Table
// button, its size picker and the table bar and publishes the functions
// other scripts call on window.

import { registerElementTool } from "../../elements/node-builders.js";
import { hidePicker, hidePickerOnOutsideClick, showPickerAt } from "../modes/pickers.js";
import { resetModes } from "../modes/reset.js";
import { bindTableBar } from "./bar.js";
import { buildTableFromRecord, createTableElement, insertTable, setupTableDeleteButton } from "./insert.js";
import { bindTablePicker } from "./picker.js";
import { createTableResizeHandles, updateTableHandles } from "./resize.js";

export { insertTable };

const BUTTON_ID = "table-mode";
const PICKER_ID = "table-size-picker";

registerElementTool("tables", { buildNode: buildTableFromRecord, placeHandles: updateTableHandles });

function onTableButton(event) {
  const button = event.currentTarget;
  resetModes();
  button.classList.add("active");
  showPickerAt(document.getElementById(PICKER_ID), button);
}

/** Binds the Table button, its picker and the table bar. */
export function installTable() {
  const picker = document.getElementById(PICKER_ID);
  bindTablePicker(picker, (rows, cols) => {
    insertTable(rows, cols);
    resetModes();
  });
  hidePickerOnOutsideClick(picker, `#${BUTTON_ID}`);
  document.getElementById(BUTTON_ID)?.addEventListener("click", onTableButton);
  bindTableBar();
  return () => hidePicker(picker);
}

/**
 * The table tool's functions, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { createTableElement, setupTableDeleteButton, createTableResizeHandles } };
}
