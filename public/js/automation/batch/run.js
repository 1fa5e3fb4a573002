// The run (`generateBatchPDFs`): validation, the checks before row 1, then
// one of four paths: the split of the single document, one document for
// no row, one PDF per row packed into a ZIP, or every row merged into one
// PDF. The editor is locked for the run and every output is handed over
// only once all of it is built.

import { executeSplit } from "../../export/split/execute-split.js";
import { jsZip, pdfLib } from "../../export/document-access.js";
import { signPdfPureJs } from "../../signing/sign.js";
import { showToast } from "../../wiring/classic-globals.js";
import { applyPasswordProtectionToBytes } from "../../export/password.js";
import { formatValidationAlert, getAutomationValidationErrors } from "../validation.js";
import { validationFacts } from "./editor-facts.js";
import { collectExtractionOutputs } from "./extraction.js";
import {
  assertZipFits,
  createNameRegistry,
  generateFilename,
  MAX_ZIP_ENTRIES,
  stripPdfExtension,
} from "./file-names.js";
import { downloadBlob } from "./download.js";
import { adoptRowFields } from "./merged-forms.js";
import { preflightRun } from "./preflight.js";
import { hideProgressOverlay, showProgressOverlay, updateProgress } from "./progress-overlay.js";
import { lockEditorForRun } from "./run-lock.js";
import { activeStepsFor, buildRowDocument, generateSinglePDF } from "./single-document.js";
import {
  getAutomationCSVData,
  getAutomationWorkflow,
  getIsGeneratingBatch,
  setIsGeneratingBatch,
} from "../../state/automation-state.js";
import { firstOfType } from "../step-types.js";

const ROW_PAUSE_MS = 10;
const DEFAULT_PATTERN = "output_{{row}}.pdf";
const PDF_TYPE = "application/pdf";
const SPLIT_METHODS = Object.freeze({ ranges: "range" });

const pause = () => new Promise((resolve) => setTimeout(resolve, ROW_PAUSE_MS));

function readOutputChoice() {
  const checked = /** @type {HTMLInputElement | null} */ (document.querySelector('input[name="output-mode"]:checked'));
  const field = /** @type {HTMLInputElement | null} */ (document.getElementById("filename-template"));
  const pattern = String(field?.value ?? "").trim() === "" ? DEFAULT_PATTERN : field.value;
  return { mode: checked?.value === "combined" ? "combined" : "separate", pattern };
}

function csvRows() {
  const rows = getAutomationCSVData()?.rows;
  return Array.isArray(rows) ? rows : [];
}

function warn(message) {
  showToast(message, "warning", { autoDismiss: false });
}

/** A ZIP of `entries` ([{name, blob}]), refused before packing when it cannot be written without ZIP64. */
async function packZip(entries) {
  assertZipFits(
    entries.length,
    entries.reduce((sum, entry) => sum + entry.blob.size, 0),
  );
  const JSZip = jsZip();
  const zip = new JSZip();
  for (const { name, blob } of entries) zip.file(name, blob);
  return zip.generateAsync({ type: "blob" });
}

const folderOf = (output) => (output.type === "image" ? "images/" : "tables/");

async function runSplit(step) {
  const options = { deferPassword: true };
  const blob = await generateSinglePDF(null, 0, options);
  const config = step.config ?? {};
  const method = SPLIT_METHODS[config.method] ?? config.method ?? "single";
  const produced = await executeSplit(
    method,
    config.ranges ?? "",
    Number(config.interval ?? 1) || 1,
    config.filenamePattern,
    { baseBlob: blob, password: options.deferredPassword ?? "" },
  );
  return produced > 0;
}

async function runWithoutRows(pattern, context) {
  showProgressOverlay("Generating PDF...");
  updateProgress(0, 1, "Creating PDF...");
  const options = { ...context, deferPassword: true };
  const plain = await generateSinglePDF(null, 0, options);
  const name = generateFilename(pattern, null, 0, { useRowToken: false });
  const base = stripPdfExtension(name);
  const outputs = await collectExtractionOutputs(plain, base, null, undefined, {
    activeStepsFor,
  });
  const pdf = await protect(plain, options.deferredPassword);
  if (outputs.length === 0) {
    downloadBlob(pdf, name, { ask: context.ask });
    return;
  }
  const entries = [
    { name, blob: pdf },
    ...outputs.map((output) => ({ name: folderOf(output) + output.name, blob: output.blob })),
  ];
  downloadBlob(await packZip(entries), `${base}_output.zip`, { ask: context.ask });
}

async function protect(blob, password) {
  if (!password) return blob;
  const bytes = await applyPasswordProtectionToBytes(
    new Uint8Array(await blob.arrayBuffer()),
    password,
    { updateFieldAppearances: true, debugLabel: "automation-export" },
    { PDFLib: pdfLib() },
  );
  return new Blob([/** @type {Uint8Array<ArrayBuffer>} */ (bytes)], { type: PDF_TYPE });
}

async function runSeparate(rows, pattern, context) {
  const total = rows.length;
  if (total > MAX_ZIP_ENTRIES) assertZipFits(total, 0);
  showProgressOverlay(`Generating ${total} PDFs...`);
  const names = createNameRegistry();
  const entries = [];
  for (const [index, row] of rows.entries()) {
    updateProgress(index, total, `PDF ${index + 1} of ${total}...`);
    const options = { ...context, deferPassword: true };
    const plain = await generateSinglePDF(row, index, options);
    const name = names.claim(generateFilename(pattern, row, index, { useRowToken: total > 1 }));
    // Extraction reads the plain bytes; the row's password protects the PDF afterwards.
    const outputs = await collectExtractionOutputs(plain, stripPdfExtension(name), row, undefined, {
      activeStepsFor,
    });
    entries.push({ name, blob: await protect(plain, options.deferredPassword) });
    for (const output of outputs) entries.push({ name: folderOf(output) + output.name, blob: output.blob });
    assertZipFits(entries.length, 0);
    await pause();
  }
  updateProgress(total, total, "Creating ZIP...");
  downloadBlob(await packZip(entries), "generated_pdfs.zip", { ask: context.ask });
}

async function runCombined(rows, context) {
  const total = rows.length;
  const PDFLib = pdfLib();
  showProgressOverlay(`Generating ${total} PDFs...`);
  const merged = await PDFLib.PDFDocument.create();
  let signStep = null;
  for (const [index, row] of rows.entries()) {
    updateProgress(index, total, `Row ${index + 1} of ${total}...`);
    // The row's document goes into the merged one unsaved; it is signed and protected once, merged.
    const built = await buildRowDocument(row, context);
    signStep ??= built.signStep;
    const rowDoc = built.pdfDoc;
    await rowDoc.flush();
    const copies = await merged.copyPages(rowDoc, rowDoc.getPageIndices());
    for (const copy of copies) merged.addPage(copy);
    adoptRowFields(merged, copies, index + 1, PDFLib);
    await pause();
  }
  updateProgress(total, total, "Finalizing...");
  let bytes = await merged.save();
  if (signStep) {
    const config = signStep.config ?? {};
    try {
      bytes = await signPdfPureJs(
        bytes,
        context.signerName,
        config.reason || "Signed with Quillspan",
        config.location || "",
      );
    } catch (error) {
      throw new Error(`The merged document could not be signed: ${error?.message ?? error}`);
    }
  }
  const plain = new Blob([bytes], { type: PDF_TYPE });
  const outputs = await collectExtractionOutputs(plain, "combined_output", null, undefined, {
    activeStepsFor,
  });
  const pdf = await protect(plain, context.mergedPassword);
  if (outputs.length === 0) {
    downloadBlob(pdf, "combined_output.pdf", { ask: context.ask });
    return;
  }
  const entries = [
    { name: "combined_output.pdf", blob: pdf },
    ...outputs.map((output) => ({ name: folderOf(output) + output.name, blob: output.blob })),
  ];
  downloadBlob(await packZip(entries), "combined_output.zip", { ask: context.ask });
}

/**
 * Runs the workflow over the CSV rows (or once without them) and hands the
 * output to the user (`userStarted`: the user's press started the run). Answers true when output was handed over; false for
 * a run in progress, a refused workflow, a failure (alerted as
 * "Error: <message>") or a split that produced nothing.
 */
export async function generateBatchPDFs({ userStarted = false } = {}) {
  if (getIsGeneratingBatch()) return false;
  // Started by the user's press on Generate: the desktop host then asks
  // where to save the output instead of storing it unasked.
  const ask = userStarted === true;
  const { mode, pattern } = readOutputChoice();
  const rows = csvRows();
  const refusal = formatValidationAlert(getAutomationValidationErrors(getAutomationWorkflow(), validationFacts()));
  if (refusal) {
    window.alert(refusal);
    return false;
  }
  setIsGeneratingBatch(true);
  let unlock = () => {};
  const failures = [];
  try {
    const { warnings, signerName, mergedPassword } = preflightRun({
      rows,
      mode,
      pattern,
      headers: getAutomationCSVData()?.headers,
    });
    for (const message of warnings) warn(message);
    unlock = lockEditorForRun(document);
    const context = { signerName, mergedPassword, ask, report: (message) => failures.push(message) };
    const split = rows.length === 0 ? firstOfType(activeStepsFor(null).steps, "split") : null;
    if (split) return await runSplit(split);
    if (rows.length === 0) await runWithoutRows(pattern, context);
    else if (mode === "combined") await runCombined(rows, context);
    else await runSeparate(rows, pattern, context);
    if (failures.length > 0)
      warn(`Some steps did not complete and were left out: ${[...new Set(failures)].join("; ")}`);
    return true;
  } catch (error) {
    hideProgressOverlay();
    window.alert(`Error: ${error?.message ?? error}`);
    return false;
  } finally {
    hideProgressOverlay();
    unlock();
    setIsGeneratingBatch(false);
  }
}
