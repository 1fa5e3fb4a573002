// The Variables step's panel: the CSV text and upload, the parse status,
// the column buttons that place variables on pages, and the anchor the
// preview row moves into. Parsing, the upload's reading and the columns'
// drag belong to the CSV data handlers.

import { stepsChanged } from "../step-store.js";
import { button, fileButton, group, h, hint, textArea } from "./fields.js";
import { getAutomationCSVData } from "../../../state/automation-state.js";
import { handleVariableMouseDown } from "../../data/columns.js";
import { handleStepCSVInput, handleStepCSVUpload } from "../../data/csv-handlers.js";

const CSV_PLACEHOLDER = "name,email,amount\nJane Doe,jane@example.com,150";

function onCSVInput(step, text) {
  handleStepCSVInput(step.id, text);
}

// Leaving the text area redraws the list. When the focus went to another
// control (a press on a button, a Tab), the redraw waits until the press or
// key is released: redrawn under the pointer, the button would lose its click.
function redrawAfterLeaving(event) {
  if (!event?.relatedTarget) {
    stepsChanged();
    return;
  }
  const released = new AbortController();
  const redraw = () => {
    released.abort();
    setTimeout(stepsChanged, 0);
  };
  for (const type of ["pointerup", "keyup"])
    window.addEventListener(type, redraw, { capture: true, signal: released.signal });
}

function columnButtons(table) {
  if (!table?.headers?.length || !table.rows?.length) return null;
  return group("Place Variables on Page", [
    h(
      "div",
      { className: "variable-columns" },
      table.headers.map((column) =>
        button(column, {
          className: "variable-column-btn",
          title: `{{${column}}}`,
          dataset: { column },
          on: { mousedown: (event) => handleVariableMouseDown(event, column) },
        }),
      ),
    ),
    hint("Drag onto a page or click to drop at center"),
  ]);
}

/** The panel content of a Variables step. */
export function variablesPanel(step) {
  const table = getAutomationCSVData();
  const [upload, input] = fileButton("Upload CSV", {
    accept: ".csv,.tsv,.txt",
    onFiles: (chosen) => handleStepCSVUpload(step.id, chosen),
  });
  const status = h("div", {
    className: "csv-status",
    text: table?.headers?.length ? `✓ ${table.rows.length} rows` : "",
  });
  status.id = `csv-status-${step.id}`;
  if (table?.headers?.length) status.classList.add("success");
  return [
    group("CSV Data", [
      textArea(step, "csvData", {
        placeholder: CSV_PLACEHOLDER,
        className: "config-textarea csv-input",
        id: `csv-input-${step.id}`,
        onInput: (text) => onCSVInput(step, text),
        onBlur: redrawAfterLeaving,
      }),
      h("div", { className: "config-row" }, [upload, input]),
      status,
    ]),
    columnButtons(table),
    h("div", { className: "preview-anchor" }),
  ];
}
