// The Variables step's text: every input is stored in the step and read
// as a table at once (the status under the text area says how it read),
// and an uploaded file's text is handed to the same path. The sidebar's
// list is redrawn only when the headers or the row count changed (its
// redraw keeps the text area's focus, selection and scroll).

import { readCSVInput } from "../csv-input.js";
import { MAX_CSV_LENGTH } from "../csv.js";
import { csvTable, previewState, setCSVTable, setPreviewState } from "./csv-state.js";
import { resetPreview, updateAllPlaceholders, updatePreviewNavigator } from "./preview.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { hooks } from "../../wiring/hooks.js";

/** The largest CSV file read, in bytes (a UTF-16 text of the longest CSV text read). */
export const MAX_CSV_FILE_BYTES = 2 * MAX_CSV_LENGTH;
const TOO_LARGE = `The CSV file is larger than ${MAX_CSV_FILE_BYTES / (1024 * 1024)} MB.`;
const TONE_CLASSES = Object.freeze({ success: "success", error: "error" });

function findStep(stepId) {
  const steps = getAutomationWorkflow();
  return steps.find((step) => step?.id === stepId) ?? null;
}

function statusNode(stepId) {
  return document.getElementById(`csv-status-${stepId}`);
}

// The status under the text area; a reason (the line at fault) goes in its own line below it.
function showStatus(stepId, { status, tone, detail }) {
  const node = statusNode(stepId);
  if (!node) return;
  node.textContent = status;
  node.title = detail || "";
  for (const name of Object.values(TONE_CLASSES)) node.classList.remove(name);
  if (tone) node.classList.add(TONE_CLASSES[tone]);
  let reason = node.nextElementSibling?.classList.contains("csv-status-detail") ? node.nextElementSibling : null;
  if (!detail) {
    reason?.remove();
    return;
  }
  if (!reason) {
    reason = document.createElement("div");
    reason.className = "csv-status-detail";
    node.after(reason);
  }
  reason.textContent = detail;
}

// The last reading of each Variables step's text, for a panel drawn again.
const readings = new Map();

/**
 * The status of step `stepId`'s text as last read: {status, tone, detail}
 * ("✓ <n> rows", "No valid data", "Invalid format" with the line at fault,
 * or empty before any input).
 */
export function getCSVStatus(stepId) {
  const { status = "", tone = null, detail = "" } = readings.get(stepId) ?? {};
  return { status, tone, detail };
}

/** Writes step `stepId`'s last status into its panel's status node (after the panel was drawn again). */
export function showCSVStatus(stepId) {
  if (readings.has(stepId)) showStatus(stepId, getCSVStatus(stepId));
}

function signature(table) {
  return table ? { headers: table.headers.join("|"), rows: table.rows.length } : { headers: "", rows: 0 };
}

/**
 * Stores `text` as step `stepId`'s CSV text and reads it: blank text drops
 * the table; a table with headers is loaded ("✓ <n> rows"); text without
 * headers ("No valid data") or that cannot be read ("Invalid format", with
 * the line at fault) loads none. The preview, the placeholders, the run
 * button, the file-name pattern and the step list follow. Answers the
 * reading.
 */
export function handleStepCSVInput(stepId, text) {
  const before = signature(csvTable());
  const value = String(text ?? "");
  const step = findStep(stepId);
  if (step) (step.config ??= {}).csvData = value;
  const reading = readCSVInput(value);
  readings.set(stepId, reading);
  if (!reading.table) {
    setCSVTable(null);
    resetPreview();
    hooks.updateGenerateButton();
    hooks.renderWorkflowList();
    showStatus(stepId, reading);
    return reading;
  }
  setCSVTable(reading.table);
  const { active, index } = previewState();
  if (reading.table.rows.length === 0) setPreviewState({ active: false, index: 0 });
  else if (active) setPreviewState({ active, index: Math.max(1, index) });
  updatePreviewNavigator();
  updateAllPlaceholders();
  hooks.updateGenerateButton();
  hooks.updateFilenameTemplate();
  const after = signature(reading.table);
  if (after.headers !== before.headers || after.rows !== before.rows) hooks.renderWorkflowList();
  showStatus(stepId, reading);
  return reading;
}

function readFileText(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ""));
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read."));
    reader.readAsText(file);
  });
}

function showTextInPanel(stepId, text) {
  const area =
    document.getElementById(`csv-input-${stepId}`) ??
    document.getElementById(`config-${stepId}`)?.querySelector("textarea");
  if (area instanceof HTMLTextAreaElement) area.value = text;
}

/**
 * Reads the file chosen in `fileInput` as text (a byte order mark, UTF-16
 * included, decides its encoding) and hands it to `handleStepCSVInput`;
 * the choice is cleared afterwards. A file above the size limit is refused
 * with a message and changes nothing. Answers the reading, or null.
 */
export async function handleStepCSVUpload(stepId, fileInput) {
  const [file] = fileInput?.files ?? [];
  try {
    if (!file) return null;
    if (file.size > MAX_CSV_FILE_BYTES) {
      globalThis.alert(TOO_LARGE);
      return null;
    }
    const text = await readFileText(file);
    showTextInPanel(stepId, text);
    return handleStepCSVInput(stepId, text);
  } catch (error) {
    console.warn("The CSV file could not be read:", error?.name ?? "error");
    globalThis.alert("The CSV file could not be read.");
    return null;
  } finally {
    if (fileInput) fileInput.value = "";
  }
}
