// The text control bar: filled from the selected text box's record, and
// its controls (size, colour, family, bold, italic, underline) applied to
// the selected box and its record.

import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { findAutomationStepIdForElement } from "../../elements/element-kind.js";
import { TEXT_BOX_DEFAULTS } from "../../elements/kinds.js";
import { loadFontFace } from "../../fonts/index.js";
import { fontVariant } from "../../fonts/font-choice.js";
import { placeControlBar, registerControlBar } from "../../interaction/control-bars.js";
import { currentZoom, findElementRecord } from "../../interaction/element-dom.js";
import { adjustTextareaSize } from "./fit.js";
import { applyFaceStack, FACE_FALLBACKS, registryFaceName, setNodeFontSize } from "./node.js";
import { updateToolbarVariableButton } from "./variables.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { byId, byIdOrNull } from "../../dom.js";

const FONT_SIZE_RANGE = Object.freeze({ min: 8, max: 72 });
const FONT_SIZE_DECIMALS = 100;
const EMPTY_BAR = Object.freeze({ fontSize: 12, fontFamily: "helvetica", color: "#000000" });
const FALLBACK_FACE = "helvetica-regular";
const ACTIVE = "active";

function selectedTextbox() {
  const node = getSelectedElement();
  return node?.tagName === "TEXTAREA" ? node : null;
}

function setToggle(id, on) {
  byIdOrNull(id)?.classList.toggle(ACTIVE, on);
}

/** Fills the bar from the text box's record (size 12, helvetica, black, no style when it has none) and shows it. */
export function showTextBar(node) {
  const { record } = findElementRecord(node);
  const values = record ?? EMPTY_BAR;
  byId("font-size", HTMLInputElement).value = String(
    Math.round((values.fontSize ?? EMPTY_BAR.fontSize) * FONT_SIZE_DECIMALS) / FONT_SIZE_DECIMALS,
  );
  byId("font-family-select", HTMLSelectElement).value = values.fontFamily ?? EMPTY_BAR.fontFamily;
  byId("font-color", HTMLInputElement).value = values.color ?? EMPTY_BAR.color;
  setToggle("bold-btn", values.fontWeight === "bold");
  setToggle("italic-btn", values.fontStyle === "italic");
  setToggle("underline-btn", values.textDecoration === "underline");
  byId("text-controls").classList.add("show");
  updateToolbarVariableButton(node);
  placeControlBar(byIdOrNull("text-controls"), node, "text");
}

/** Hides the text bar and the variable button. */
export function hideTextBar() {
  byIdOrNull("text-controls")?.classList.remove("show");
  updateToolbarVariableButton(null);
}

/** Puts the bar back to the Text button's start values: size 16, helvetica, black, no style. */
export function resetTextBar() {
  byId("font-size", HTMLInputElement).value = String(TEXT_BOX_DEFAULTS.fontSize);
  byId("font-family-select", HTMLSelectElement).value = "helvetica";
  byId("font-color", HTMLInputElement).value = "#000000";
  for (const id of ["bold-btn", "italic-btn", "underline-btn"]) setToggle(id, false);
}

function withSelected(apply) {
  const node = selectedTextbox();
  if (!node) return;
  const found = findElementRecord(node);
  apply(node, found.record, found.pageNum);
}

function onFontSize() {
  const value = Number(byId("font-size", HTMLInputElement).value);
  if (!Number.isInteger(value) || value < FONT_SIZE_RANGE.min || value > FONT_SIZE_RANGE.max) return;
  withSelected((node, record, pageNum) => {
    if (!record) return;
    record.fontSize = value;
    setNodeFontSize(node, value, currentZoom());
    adjustTextareaSize(node, record);
    markDocumentChanged();
    const stepId = findAutomationStepIdForElement(node, pageNum);
    const step = getAutomationWorkflow().find((s) => s?.id === stepId);
    if (step) Object.assign((step.config ??= {}), { fontSize: value, text: node.value });
  });
}

function onColour() {
  withSelected((node, record) => {
    const colour = byId("font-color", HTMLInputElement).value;
    node.style.color = colour;
    if (record) record.color = colour;
    markDocumentChanged();
  });
}

function currentVariant() {
  return fontVariant(
    byId("bold-btn").classList.contains(ACTIVE) ? "bold" : "normal",
    byId("italic-btn").classList.contains(ACTIVE) ? "italic" : "normal",
  );
}

async function showFace(node, family, variant) {
  try {
    const face = await loadFontFace(family, variant);
    applyFaceStack(node, face);
    return face;
  } catch (error) {
    console.warn(`Font face ${registryFaceName(family, variant)} could not be loaded`, error);
    return null;
  }
}

function onFamily() {
  withSelected(async (node, record) => {
    const family = byId("font-family-select", HTMLSelectElement).value;
    if (record) record.fontFamily = family;
    const face = await showFace(node, family, currentVariant());
    if (!face) applyFaceStack(node, FALLBACK_FACE);
    adjustTextareaSize(node, record);
    markDocumentChanged();
  });
}

function onWeightOrStyle(buttonId) {
  byId(buttonId).classList.toggle(ACTIVE);
  const isBold = buttonId === "bold-btn";
  withSelected(async (node, record) => {
    const on = byIdOrNull(buttonId).classList.contains(ACTIVE);
    if (isBold) node.style.fontWeight = on ? "bold" : "normal";
    else node.style.fontStyle = on ? "italic" : "normal";
    const family = record?.fontFamily ?? EMPTY_BAR.fontFamily;
    const face = await showFace(node, family, currentVariant());
    if (record && face) {
      record.fontFamily = face.split("-")[0];
      record.fontWeight = node.style.fontWeight || "normal";
      record.fontStyle = node.style.fontStyle || "normal";
    } else if (!face && isBold) {
      delete node.dataset.faceName;
      node.style.fontFamily = FACE_FALLBACKS;
      if (record) record.fontFamily = EMPTY_BAR.fontFamily;
    } else if (!face) {
      applyFaceStack(node, FALLBACK_FACE);
    }
    adjustTextareaSize(node, record);
    markDocumentChanged();
  });
}

function onUnderline() {
  byId("underline-btn").classList.toggle(ACTIVE);
  withSelected((node, record) => {
    const decoration = byId("underline-btn").classList.contains(ACTIVE) ? "underline" : "none";
    node.style.textDecoration = decoration;
    if (record) record.textDecoration = decoration;
    markDocumentChanged();
  });
}

/** Binds the bar's controls and registers the bar as the one text boxes show. */
export function bindTextBar() {
  byId("font-size", HTMLInputElement).addEventListener("input", onFontSize);
  byId("font-color", HTMLInputElement).addEventListener("input", onColour);
  byId("font-family-select", HTMLSelectElement).addEventListener("change", onFamily);
  byId("bold-btn").addEventListener("click", () => onWeightOrStyle("bold-btn"));
  byId("italic-btn").addEventListener("click", () => onWeightOrStyle("italic-btn"));
  byId("underline-btn").addEventListener("click", onUnderline);
  registerControlBar({
    matches: (node) => node.tagName === "TEXTAREA" && node.classList.contains("annotation-text"),
    show: showTextBar,
    hide: hideTextBar,
    barId: "text-controls",
    fallback: "text",
  });
}
