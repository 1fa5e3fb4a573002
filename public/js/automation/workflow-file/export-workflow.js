// Export of the workflow as "quillspan-workflow.json": the steps without
// secrets or placed elements, merge files as base64 text, the values of CSV
// columns that feed passwords blanked, and the output settings.

import { nativeSaveOrDownload } from "../../export/native-save.js";
import { detectDelimiter, parseCSVLine, parseCSVLines } from "../csv.js";
import { loadWorkflowCore } from "./workflow-core-loader.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { showToast } from "../../wiring/classic-globals.js";

const FILE_NAME = "quillspan-workflow.json";
const FILE_TYPE = "application/json; charset=utf-8";
const DEFAULT_PATTERN = "quillspan_output.pdf";
export const CSV_READER = Object.freeze({ detectDelimiter, parseCSVLines, parseCSVLine });

// Merge files are kept as Blobs; the file carries their bytes.
async function withMergeBytes(steps) {
  return Promise.all(
    steps.map(async (step) => {
      if (step?.type !== "merge-pdfs" || !Array.isArray(step.config?.files)) return step;
      const files = await Promise.all(
        step.config.files.map(async (file) =>
          file?.data instanceof Blob
            ? { name: file.name, type: file.type, kind: file.kind, data: new Uint8Array(await file.data.arrayBuffer()) }
            : file,
        ),
      );
      return { ...step, config: { ...step.config, files } };
    }),
  );
}

function outputSettings(doc) {
  const field = doc.getElementById("filename-template");
  const checked = doc.querySelector('input[name="output-mode"]:checked');
  return {
    filenameTemplate: String(field?.value ?? "") === "" ? DEFAULT_PATTERN : field.value,
    mode: checked?.value ?? "separate",
  };
}

/** The file's text and the CSV columns whose values were blanked. */
export async function buildWorkflowFileText() {
  const core = await loadWorkflowCore();
  const { steps, blankedColumns } = core.stepsForExport(await withMergeBytes(getAutomationWorkflow()), CSV_READER);
  const workflow = core.createQuillspanWorkflow(steps, outputSettings(document));
  return { text: core.serializeQuillspanWorkflow(workflow), blankedColumns };
}

/** Builds the workflow file and saves it through the native save dialog; a failure is notified. */
export async function exportPortableAutomationWorkflow() {
  try {
    const { text, blankedColumns } = await buildWorkflowFileText();
    const result = await nativeSaveOrDownload(new Blob([text], { type: FILE_TYPE }), FILE_NAME, "Quillspan Workflow", [
      "json",
    ]);
    if (result?.saved && blankedColumns.length > 0) {
      const names = blankedColumns.map((name) => `"${name}"`).join(", ");
      showToast(
        `The values of the CSV column${blankedColumns.length === 1 ? "" : "s"} ${names} were left out of the file: they feed a password.`,
        "warning",
      );
    }
    return result?.saved === true;
  } catch (error) {
    showToast(`Workflow export failed: ${error?.message ?? error}`, "error");
    return false;
  }
}
