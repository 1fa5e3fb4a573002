// Import of a workflow file: read as text, parsed, checked and made safe,
// confirmed when it replaces steps, then adopted with its output settings.
// Import only sets the workflow: it never runs, places, signs or calls a
// native command.

import { parseCSV } from "../csv.js";
import { getDefaultConditionConfig } from "../conditions.js";
import { firstOfType, generateStepId, getDefaultConfig, isStepType, STEP_TYPES } from "../step-types.js";
import { loadWorkflowCore } from "./workflow-core-loader.js";
import { readCheckedWorkflowText } from "./json-shape.js";
import { getAutomationWorkflow, setAutomationCSVData, setAutomationWorkflow } from "../../state/automation-state.js";
import { resetAutomationCSVData, updateAllPlaceholders, updatePreviewNavigator } from "../data/preview.js";
import { renderWorkflowList } from "../sidebar/list.js";
import { updateGenerateButton } from "../sidebar/output.js";
import { setSelectedStepId } from "../sidebar/workflow.js";
import { showToast } from "../../wiring/classic-globals.js";

/** Largest workflow file read, in bytes: a merge file may take 256 MiB of base64 text. */
export const MAX_WORKFLOW_FILE_BYTES = 300 * 1024 * 1024;
/** Most steps a workflow file may bring: every step becomes a card the sidebar draws on each redraw. */
export const MAX_IMPORTED_STEPS = 1000;

const STEP_TABLE = Object.freeze({
  isStepType,
  placesElements: (type) => STEP_TYPES[type]?.placesElements === true,
  defaultConfig: getDefaultConfig,
  defaultCondition: getDefaultConditionConfig,
});

function adoptedStep(step) {
  const config = { ...step.config };
  if (STEP_TYPES[step.type]?.carriesFiles && Array.isArray(config.files)) {
    config.files = config.files.map((file) => ({ ...file, data: new Blob([file.data], { type: file.type }) }));
  }
  return { id: step.id ?? generateStepId(), type: step.type, config, elementIds: [] };
}

// The CSV table follows the imported Variables step's text, or goes.
function adoptCsvTable(steps) {
  const text = firstOfType(steps, "add-variables")?.config?.csvData;
  let table = null;
  if (typeof text === "string" && text.trim() !== "") {
    try {
      const parsed = parseCSV(text);
      table = parsed?.headers?.length ? parsed : null;
    } catch (error) {
      console.warn("[automation] The imported CSV text could not be read:", error?.message ?? error);
    }
  }
  if (table) setAutomationCSVData(table);
  else resetAutomationCSVData();
}

function adoptOutput(output, doc) {
  if (!output) return;
  const field = doc.getElementById("filename-template");
  if (field && typeof output.filenameTemplate === "string" && output.filenameTemplate !== "")
    field.value = output.filenameTemplate;
  const radio = [...doc.querySelectorAll('input[name="output-mode"]')].find(
    (candidate) => candidate.value === output.mode,
  );
  if (radio) radio.checked = true;
}

/**
 * Reads, checks and adopts the workflow file `file`. Answers true when the
 * workflow was replaced; false on Cancel at the confirm or on a failure
 * (notified as "Workflow import failed: <message>").
 */
export async function importPortableAutomationWorkflow(file) {
  try {
    if (!file) throw new Error("No file was chosen.");
    if (file.size > MAX_WORKFLOW_FILE_BYTES) throw new Error("The file is too large for a workflow.");
    const core = await loadWorkflowCore();
    // Nesting and the amount of structure are checked on the bytes, before the parser sees them.
    const workflow = core.parseQuillspanWorkflow(JSON.parse(await readCheckedWorkflowText(file)));
    if (workflow.steps.length > MAX_IMPORTED_STEPS) {
      throw new Error(`The file holds ${workflow.steps.length} steps; at most ${MAX_IMPORTED_STEPS} can be imported.`);
    }
    const steps = core.sanitizeImportedSteps(workflow, STEP_TABLE).map(adoptedStep);
    const current = getAutomationWorkflow();
    if (current.length > 0 && !window.confirm("Replace the current automation workflow?")) return false;
    setAutomationWorkflow(steps);
    setSelectedStepId(null);
    adoptCsvTable(steps);
    adoptOutput(workflow.output, document);
    renderWorkflowList();
    updateGenerateButton();
    updateAllPlaceholders();
    updatePreviewNavigator();
    showToast(`Imported ${steps.length} workflow step${steps.length === 1 ? "" : "s"}.`, "success");
    return true;
  } catch (error) {
    showToast(`Workflow import failed: ${error?.message ?? error}`, "error");
    return false;
  }
}
