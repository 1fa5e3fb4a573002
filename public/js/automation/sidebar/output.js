// The footer's run button label, CSV notice, output toggle and file-name
// pattern, refreshed from the workflow and the CSV table.

import { show } from "./dom.js";
import { firstOfType } from "../step-types.js";
import { getWorkflow, hasVariablesStep } from "./workflow.js";
import {
  csvNoticeText,
  generateButtonLabel,
  mayReplaceFilenameTemplate,
  proposedFilenameTemplate,
} from "./output-texts.js";
import { getAutomationCSVData } from "../../state/automation-state.js";
import { getOriginalPDFFilename } from "../../state/document-name.js";
import { byIdOrNull, queryOrNull } from "../../dom.js";

// The last proposed pattern.
let lastProposal;

function rowCount() {
  return getAutomationCSVData()?.rows?.length ?? 0;
}

function mergedMode() {
  return (
    queryOrNull('#template-sidebar input[name="output-mode"][value="combined"]', HTMLInputElement)?.checked === true
  );
}

/** Refreshes the run button's label, the output toggle and the CSV notice. */
export function updateGenerateButton() {
  const counts = { stepCount: getWorkflow().length, rows: rowCount(), merged: mergedMode() };
  const run = document.getElementById("template-generate-btn");
  if (run) run.textContent = generateButtonLabel(counts);
  show(document.getElementById("auto-output-toggle"), hasVariablesStep());
  const notice = document.getElementById("csv-notice");
  const text = csvNoticeText(counts);
  if (notice) {
    notice.textContent = text ?? "";
    show(notice, text !== null);
  }
}

/**
 * Hides the settings while a Split step exists (the pattern left alone);
 * otherwise shows them and proposes a pattern from the document's name
 * unless the user typed one.
 */
export function updateFilenameTemplate() {
  const settings = document.querySelector("#template-sidebar .auto-settings");
  const field = byIdOrNull("filename-template", HTMLInputElement);
  const hasSplit = firstOfType(getWorkflow(), "split") !== null;
  show(settings, !hasSplit);
  if (hasSplit || !field) return;
  const proposal = proposedFilenameTemplate(getOriginalPDFFilename(), rowCount());
  if (!mayReplaceFilenameTemplate(field.value, lastProposal)) return;
  field.value = proposal;
  lastProposal = proposal;
}
