// What Signature, Image and Freehand steps place: a drawing made on the
// signature pad for the step, or a chosen picture file (stored as the
// image tool stores pictures: PNG or upright JPEG data URLs). Capturing
// refreshes the step's placed elements and places a new one.

import { pictureFileToDataUrl } from "../../tools/image/decode.js";
import { showToast } from "../../wiring/classic-globals.js";
import { clearSignaturePad } from "../../tools/signature/pad.js";
import { startStepPlacement } from "./place.js";
import { updateStepElements } from "./sync.js";
import { findStep, redrawWorkflowList } from "./workflow-access.js";
import {
  getCurrentFreehandStepId,
  getCurrentSignatureStepId,
  setCurrentFreehandStepId,
  setCurrentSignatureStepId,
} from "../../state/automation-state.js";

const PAD_TITLE = "Add Your Signature";
const FREEHAND_TITLE = "Draw Freehand";

const byId = (id) => document.getElementById(id);

function setPadTitle(text) {
  const title = byId("signature-modal-title");
  if (title) title.textContent = text;
}

function openPad() {
  const canvas = byId("signature-canvas");
  if (canvas) clearSignaturePad(canvas);
  const modal = byId("signature-modal");
  if (modal) modal.style.display = "block";
}

/** Forgets the step the pad was capturing for (the pad closed or used for the editor's own signature). */
export function forgetPadStep() {
  if (getCurrentFreehandStepId()) setPadTitle(PAD_TITLE);
  setCurrentSignatureStepId(null);
  setCurrentFreehandStepId(null);
}

/** Opens the cleared signature pad to capture step `stepId`'s signature. */
export function openSignatureForStep(stepId) {
  setCurrentSignatureStepId(stepId);
  setCurrentFreehandStepId(null);
  setPadTitle(PAD_TITLE);
  openPad();
}

/** Opens the cleared signature pad, titled "Draw Freehand", to capture step `stepId`'s drawing. */
export function openFreehandForStep(stepId) {
  setCurrentFreehandStepId(stepId);
  setCurrentSignatureStepId(null);
  setPadTitle(FREEHAND_TITLE);
  openPad();
}

/** Pushes the step's captured picture to its placed elements and redraws the list. */
export function updateAutomationElementContent(stepId) {
  updateStepElements(stepId, findStep(stepId)?.config ?? {});
  redrawWorkflowList();
}

function storeAndPlace(step, fields) {
  Object.assign((step.config ??= {}), fields);
  updateAutomationElementContent(step.id);
  startStepPlacement(step.id, step.type);
}

/**
 * The pad's Insert while it captures for a step: the trimmed drawing
 * `dataUrl` (PNG) becomes the step's `signatureData` (a Freehand step's
 * `paths` emptied), the elements follow and a new one is placed. Answers
 * false when the pad captures for no step (the editor's own signature).
 */
export function takeSignaturePadForStep(dataUrl) {
  const freehandId = getCurrentFreehandStepId();
  const signatureId = getCurrentSignatureStepId();
  if (!freehandId && !signatureId) return false;
  forgetPadStep();
  const step = findStep(freehandId ?? signatureId);
  if (!step) return true;
  storeAndPlace(step, freehandId ? { signatureData: dataUrl, paths: [] } : { signatureData: dataUrl });
  return true;
}

async function uploadInto(stepId, fileInput, field) {
  const [file] = fileInput?.files ?? [];
  if (!file) return false;
  try {
    const dataUrl = await pictureFileToDataUrl(file);
    const step = findStep(stepId);
    if (!step) return false;
    storeAndPlace(step, { [field]: dataUrl });
    return true;
  } catch (error) {
    console.warn("The picture could not be read:", error?.message);
    showToast(error?.message ?? "The picture could not be read.", "error");
    return false;
  } finally {
    if (fileInput) fileInput.value = "";
  }
}

/** Reads the picture chosen in `fileInput` into step `stepId`'s `signatureData` and places it. */
export function uploadSignatureForStep(stepId, fileInput) {
  return uploadInto(stepId, fileInput, "signatureData");
}

/** Reads the picture chosen in `fileInput` into step `stepId`'s `imageData` and places it. */
export function uploadImageForStep(stepId, fileInput) {
  return uploadInto(stepId, fileInput, "imageData");
}

function clearField(stepId, fields) {
  const step = findStep(stepId);
  if (!step) return;
  Object.assign((step.config ??= {}), fields);
  redrawWorkflowList();
}

/** Sets step `stepId`'s signature to none. */
export function clearSignatureForStep(stepId) {
  clearField(stepId, { signatureData: null });
}

/** Sets step `stepId`'s image to none. */
export function clearImageForStep(stepId) {
  clearField(stepId, { imageData: null });
}

/** Sets step `stepId`'s drawing to none and empties its paths. */
export function clearFreehandForStep(stepId) {
  clearField(stepId, { signatureData: null, paths: [] });
}
