// Entry of the automation's settings and workflow file: the output
// settings read at start-up and stored on change, and the footer's import
// and export buttons (found by id when clicked, so the sidebar may be
// built before or after this installs).

import { exportPortableAutomationWorkflow } from "./export-workflow.js";
import { importPortableAutomationWorkflow } from "./import-workflow.js";
import { bindSettings, loadSettings } from "./settings.js";
import { byIdOrNull } from "../../dom.js";

/** The workflow-file functions under the test object. */
export const WORKFLOW_FILE_TEST_FUNCTIONS = Object.freeze({
  importPortableAutomationWorkflow: (file) => importPortableAutomationWorkflow(file),
});

function onClick(event) {
  const target =
    event.target instanceof Element ? event.target.closest("#workflow-import-btn, #workflow-export-btn") : null;
  if (target?.id === "workflow-export-btn") exportPortableAutomationWorkflow();
  if (target?.id === "workflow-import-btn") {
    const input = byIdOrNull("workflow-import-input", HTMLInputElement);
    if (!input) return;
    input.value = "";
    input.click();
  }
}

function onChange(event) {
  if (event.target?.id !== "workflow-import-input") return;
  const [file] = event.target.files ?? [];
  if (file) importPortableAutomationWorkflow(file);
}

/** Reads the stored settings and binds their storing and the import and export buttons. */
export function installAutomationWorkflowFile() {
  loadSettings();
  bindSettings();
  document.addEventListener("click", onClick);
  document.addEventListener("change", onChange);
}

/**
 * The workflow file's import, for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { testValues: { ...WORKFLOW_FILE_TEST_FUNCTIONS } };
}
