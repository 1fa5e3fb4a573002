// One generated document (`generateSinglePDF`): the editor is changed for
// the row (inactive element steps' records left out, settings, variable
// texts, find and replace), the export builds the bytes, pdf-lib applies
// the page and document steps in a fixed order, the bytes are saved once,
// signed and protected; and whatever happens the editor is put back.

import { AUTOMATION_MAP_NAMES } from "../../elements/publish.js";
import { elementMaps } from "../../elements/element-maps.js";
import { exportPdfBytes } from "../../export/generate-pdf.js";
import { applyPasswordProtectionToBytes } from "../../export/password.js";
import { outputPageOrder, previewItemsInViewOrder } from "../../export/page-order.js";
import { performSearch, updateSearchUI } from "../../search/find-bar.js";
import { replaceAllMatches, replaceMatch } from "../../search/replace.js";
import { getCurrentPdf } from "../../state/loaded-state.js";
import { pdfLib } from "../../export/document-access.js";
import { applyOcrToPdfDoc } from "../../recognition/apply-ocr.js";
import { signPdfPureJs } from "../../signing/sign.js";
import { isDesktopApp } from "../../wiring/classic-globals.js";
import { getActiveAutomationSteps } from "../conditions.js";
import { STEP_TYPES, firstOfType, stepsOfType } from "../step-types.js";
import { substituteVariables } from "../variables.js";
import { captureDocumentState, restoreDocumentState } from "./document-state.js";
import { applyMetadata, applyPageNumbersToPdfDoc, applyWatermarkToPdfDoc } from "./document-texts.js";
import { conditionFacts } from "./editor-facts.js";
import { whenLaterLayersBuilt } from "../../document/later-layers.js";
import {
  applyAddPages,
  applyCropPages,
  applyDeletePages,
  applyMergePdfsStep,
  applyReorderPages,
  applyRotateSteps,
} from "./page-operations.js";
import { applyAutomationSettings, restoreOriginalSettings } from "./settings-steps.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";

const PDF_TYPE = "application/pdf";
const COMPRESSION_LEVEL_OF_STEP = Object.freeze({ maximum: "max" });
const DEFAULT_REASON = "Signed with Quillspan";

/** The error of a Password step that resolves to nothing. */
export function unresolvedPasswordMessage(hasRow) {
  return `The Password step produced an empty or unresolved password${hasRow ? " for this CSV row" : ""}. Fill in the CSV value or the password and try again.`;
}

/** The steps of the workflow that run for `row`, with their condition context. */
export function activeStepsFor(row) {
  return getActiveAutomationSteps(getAutomationWorkflow(), row ?? null, conditionFacts());
}

/**
 * The password the active Password step gives for `row`: null without one,
 * else the row's text; throws when that is empty, blank or still holds "{{".
 */
export function resolveRowPassword(activeSteps, row) {
  const step = firstOfType(activeSteps, "password");
  const template = String(step?.config?.password ?? "");
  if (!step || template === "") return null;
  const password = substituteVariables(template, row);
  if (password.trim() === "" || password.includes("{{")) throw new Error(unresolvedPasswordMessage(Boolean(row)));
  return password;
}

function ownsRecord(step, record) {
  return (step.elementIds ?? []).map(String).includes(String(record?.id)) || record?.automationStepId === step.id;
}

// Records of element steps that do not run for the row leave the maps; the nodes stay.
function removeInactiveElements(workflow, activeSteps) {
  const active = new Set(activeSteps);
  const inactive = workflow.filter((step) => STEP_TYPES[step.type]?.placesElements && !active.has(step));
  if (inactive.length === 0) return;
  for (const name of AUTOMATION_MAP_NAMES) {
    const map = elementMaps[name];
    for (const [page, records] of [...map]) {
      if (!Array.isArray(records)) continue;
      const kept = records.filter((record) => !inactive.some((step) => ownsRecord(step, record)));
      if (kept.length === records.length) continue;
      if (kept.length === 0) map.delete(page);
      else map.set(page, kept);
    }
  }
}

function setTextBoxText(record, text) {
  record.text = text;
  if (record.textarea) record.textarea.value = text;
}

// Variable placeholders show the row's value of their column; other text
// boxes of text steps get the row's values for their references.
function fillTextSteps(activeSteps, row) {
  const textSteps = stepsOfType(activeSteps, "add-text");
  if (textSteps.length === 0) return;
  for (const records of elementMaps.annotations.values()) {
    for (const record of records ?? []) {
      const step = textSteps.find((candidate) => ownsRecord(candidate, record));
      if (!step) continue;
      const column = step.config?.isVariable ? String(step.config.variableName ?? "") : "";
      if (column !== "") {
        setTextBoxText(record, row && Object.hasOwn(row, column) ? String(row[column] ?? "") : `{{${column}}}`);
      } else if (typeof record.text === "string" && record.text.includes("{{")) {
        setTextBoxText(record, substituteVariables(record.text, row));
      }
    }
  }
}

async function runFindReplace(activeSteps, row, state) {
  for (const step of stepsOfType(activeSteps, "search-replace")) {
    const config = step.config ?? {};
    if (String(config.search ?? "") === "") continue;
    const search = substituteVariables(String(config.search), row);
    const replacement = substituteVariables(String(config.replace ?? ""), row);
    if (search.trim() === "") continue;
    state.searchRan = true;
    const replaceInput = /** @type {HTMLInputElement | null} */ (document.getElementById("replace-input"));
    if (replaceInput) replaceInput.value = replacement;
    const searchInput = /** @type {HTMLInputElement | null} */ (document.getElementById("search-input"));
    if (searchInput) searchInput.value = search;
    if (performSearch(search, { caseSensitive: config.caseSensitive === true }) === 0) continue;
    if (config.replaceMode === "first") replaceMatch(0, { updateUI: updateSearchUI });
    else await replaceAllMatches({ updateUI: updateSearchUI });
  }
}

// The original page of each built page (null for pages the editor added
// for Add Page steps): rotate steps turn pages by their original number.
function builtOriginalPages() {
  const added = new Set(
    stepsOfType(getAutomationWorkflow(), "add-page")
      .flatMap((step) => (Array.isArray(step.config?.addedPages) ? step.config.addedPages : []))
      .map(Number),
  );
  return outputPageOrder(previewItemsInViewOrder()).map((original) => (added.has(original) ? null : original));
}

async function attempt(name, operation, report) {
  try {
    return await operation();
  } catch (error) {
    // The message may quote a row's text: the log gets only the error's
    // kind; the run's warning shows the message to the user.
    console.error(`[automation] ${name} failed:`, error?.name ?? "error");
    report?.(`${name}: ${error?.message ?? error}`);
    return undefined;
  }
}

// Post-processing in its fixed order; answers the document (reordering makes a new one).
async function postProcess(pdfDoc, activeSteps, kept, { builtOriginals, PDFLib, report }) {
  const rotations = stepsOfType(activeSteps, "rotate-pages");
  if (rotations.length > 0) {
    const count = getCurrentPdf()?.numPages ?? pdfDoc.getPageCount();
    await attempt("Rotate pages", () => applyRotateSteps(pdfDoc, rotations, builtOriginals, count, PDFLib), report);
  }
  const addPage = firstOfType(activeSteps, "add-page");
  if (addPage && !(Number(addPage.config?.pagesCreated) >= 1))
    await attempt("Add pages", () => applyAddPages(pdfDoc, addPage.config), report);
  const merge = firstOfType(activeSteps, "merge-pdfs");
  if (merge && Array.isArray(merge.config?.files) && merge.config.files.length > 0) {
    await attempt("Merge files", () => applyMergePdfsStep(pdfDoc, merge.config, PDFLib), report);
  }
  const deletion = firstOfType(activeSteps, "delete-pages");
  if (deletion && String(deletion.config?.pages ?? "").trim() !== "") {
    // A requested removal must not be dropped: a failed deletion stops the run.
    try {
      applyDeletePages(pdfDoc, deletion.config);
    } catch (error) {
      throw new Error(`The pages could not be deleted: ${error?.message ?? error}`);
    }
  }
  const crop = firstOfType(activeSteps, "crop-pages");
  if (crop) await attempt("Crop pages", () => applyCropPages(pdfDoc, crop.config), report);
  let document = pdfDoc;
  const reorder = firstOfType(activeSteps, "reorder-pages");
  if (reorder && String(reorder.config?.newOrder ?? "").trim() !== "") {
    document =
      (await attempt("Reorder pages", () => applyReorderPages(pdfDoc, reorder.config, PDFLib), report)) ?? pdfDoc;
  }
  if (kept.watermark) {
    await attempt("Watermark", () => applyWatermarkToPdfDoc(document, kept.watermark, kept.watermarkPages), report);
  }
  if (kept.pageNumbers) {
    await attempt(
      "Page numbers",
      () => applyPageNumbersToPdfDoc(document, kept.pageNumbers, kept.pageNumberPages),
      report,
    );
  }
  return document;
}

async function signBytes(bytes, step, options) {
  const config = step.config ?? {};
  if (config.certType === "custom")
    throw new Error(
      "The Digital Signature step's custom certificate cannot be used for signing; choose the built-in certificate.",
    );
  const signer = String(options.signerName ?? "").trim();
  if (signer === "") throw new Error("The Digital Signature step needs a signer name.");
  try {
    return await signPdfPureJs(bytes, signer, config.reason || DEFAULT_REASON, config.location || "");
  } catch (error) {
    throw new Error(`The document could not be signed: ${error?.message ?? error}`);
  }
}

/**
 * The built document of `row` (a pdf-lib document with the page and
 * document steps applied, not saved) and the row's resolved password; the
 * editor is put back before it answers. See `generateSinglePDF`.
 */
export async function buildRowDocument(row, options = {}) {
  // The conditions and the find read every page's text.
  await whenLaterLayersBuilt();
  const state = captureDocumentState();
  let settings = null;
  try {
    const { steps: activeSteps } = activeStepsFor(row);
    const password = resolveRowPassword(activeSteps, row);
    removeInactiveElements(getAutomationWorkflow(), activeSteps);
    settings = applyAutomationSettings(activeSteps, row);
    fillTextSteps(activeSteps, row);
    await runFindReplace(activeSteps, row, state);
    const compress = firstOfType(activeSteps, "compress");
    const level = compress ? String(compress.config?.level ?? "medium") : "none";
    const { bytes } = await exportPdfBytes({
      flatten: firstOfType(activeSteps, "flatten") !== null,
      compression: COMPRESSION_LEVEL_OF_STEP[level] ?? level,
      skipPassword: true,
    });
    if (!bytes) throw new Error("No document is open.");
    const PDFLib = pdfLib();
    const built = await PDFLib.PDFDocument.load(bytes);
    const env = { builtOriginals: builtOriginalPages(), PDFLib, report: options.report };
    const pdfDoc = await postProcess(built, activeSteps, settings, env);
    const metadata = firstOfType(activeSteps, "metadata");
    if (metadata) await attempt("Metadata", () => applyMetadata(pdfDoc, metadata.config, row), options.report);
    const ocr = firstOfType(activeSteps, "ocr");
    if (ocr && isDesktopApp()) {
      await attempt("OCR", () => applyOcrToPdfDoc(pdfDoc, ocr.config ?? {}), options.report);
    }
    return { pdfDoc, password, signStep: firstOfType(activeSteps, "digital-sign") };
  } finally {
    restoreDocumentState(state, { restoreSettings: () => restoreOriginalSettings(settings?.snapshot) });
  }
}

/**
 * The bytes of one document for `row` (null for a run without CSV data),
 * saved once with field appearances updated and without object streams,
 * then signed and protected. Options: `deferPassword` (the resolved
 * password is set on `options.deferredPassword` instead of applied),
 * `signerName` (asked before the run), `report(message)` (collects the
 * failures that were only logged).
 */
export async function generateSinglePDF(row, rowIndex, options = {}) {
  const { pdfDoc, password, signStep } = await buildRowDocument(row, options);
  let bytes = await pdfDoc.save({ updateFieldAppearances: true, useObjectStreams: false });
  if (signStep) bytes = await signBytes(bytes, signStep, options);
  if (options.deferPassword) options.deferredPassword = password ?? "";
  else if (password) {
    bytes = await applyPasswordProtectionToBytes(
      bytes,
      password,
      { updateFieldAppearances: true, debugLabel: "automation-export" },
      { PDFLib: pdfLib() },
    );
  }
  return new Blob([bytes], { type: PDF_TYPE });
}
