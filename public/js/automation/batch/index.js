// Entry of batch generation: publishes the run and its helpers on `window`,
// where the sidebar's run button and the other automation parts reach them.

import { applyAutomationSettings, restoreOriginalSettings } from "./settings-steps.js";
import { collectExtractionOutputs } from "./extraction.js";
import { downloadBlob } from "./download.js";
import { generateFilename, stripPdfExtension } from "./file-names.js";
import { hideProgressOverlay, showProgressOverlay, updateProgress } from "./progress-overlay.js";
import { generateBatchPDFs } from "./run.js";
import { activeStepsFor, generateSinglePDF } from "./single-document.js";
import { captureSearchReplaceState, snapshotAutomationMaps } from "./document-state.js";

/** The batch functions on window. */
export const PUBLISHED_BATCH_FUNCTIONS = Object.freeze({
  generateBatchPDFs: ({ userStarted = false } = {}) => generateBatchPDFs({ userStarted: userStarted === true }),
  generateSinglePDF: (row, rowIndex, options) => generateSinglePDF(row, rowIndex, options),
  collectExtractionOutputs: (pdfBlob, baseName, row, activeSteps) =>
    collectExtractionOutputs(pdfBlob, baseName, row, activeSteps, {
      activeStepsFor: (candidate) => activeStepsFor(candidate),
    }),
  generateFilename,
  stripPdfExtension,
  downloadBlob,
  showProgressOverlay,
  updateProgress,
  hideProgressOverlay,
  applyAutomationSettings: (steps, row) => applyAutomationSettings(steps ?? activeStepsFor(row).steps, row),
  restoreOriginalSettings: (snapshot) => restoreOriginalSettings(snapshot),
  snapshotAutomationMaps: () => snapshotAutomationMaps(),
  captureSearchReplaceState,
});

/** Publishes batch generation. */
export function installAutomationBatch() {
  Object.assign(window, PUBLISHED_BATCH_FUNCTIONS);
}
