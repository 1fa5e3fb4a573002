// The text-layer mode of the page boxes: which tool the document's own text
// answers to (selection, Edit Text, redaction, markup) or none. Setting it
// also re-marks the spans recorded as edited on each page and redraws that
// page's masks of edited text.

import { elementMaps } from "../../elements/element-maps.js";
import { generateId } from "../../elements/ids.js";
import { hooks } from "../../wiring/hooks.js";

/** Text-layer mode → page-box class; any other mode gives `no-select`. */
export const TEXT_LAYER_MODE_CLASSES = Object.freeze({
  default: "default-mode",
  "edit-text": "edit-text-mode",
  "black-box": "black-box-mode",
  highlight: "highlight-mode",
  strikethrough: "strikethrough-mode",
  underline: "underline-mode",
});
const NO_SELECT = "no-select";
const ALL_CLASSES = Object.freeze([...Object.values(TEXT_LAYER_MODE_CLASSES), NO_SELECT]);
const EDITED_BACKGROUND = "white";

/** The page-box class of text-layer mode `mode`. */
export function textLayerModeClass(mode) {
  return Object.hasOwn(TEXT_LAYER_MODE_CLASSES, mode) ? TEXT_LAYER_MODE_CLASSES[mode] : NO_SELECT;
}

function editedIds(pageBox) {
  const key = Number.parseInt(pageBox.dataset.originalPage ?? pageBox.dataset.pageNum ?? "", 10);
  const list = elementMaps.whitedOutSpans.get(key);
  return new Set((Array.isArray(list) ? list : []).map((record) => String(record.id)));
}

function markSpans(pageBox, editing) {
  const layer = pageBox.querySelector(".textLayer");
  if (!layer) return;
  if (layer.style.display === "none") layer.style.display = "";
  const edited = editedIds(pageBox);
  if (edited.size === 0) {
    // Without edited spans only missing identifiers and left-over
    // opacities change; the layer's own queries find those spans.
    for (const span of layer.querySelectorAll("span:not([data-span-id])")) span.dataset.spanId = generateId();
    if (!editing) for (const span of layer.querySelectorAll('span[style*="opacity"]')) span.style.opacity = "";
    return;
  }
  for (const span of layer.querySelectorAll("span")) {
    if (!span.dataset.spanId) span.dataset.spanId = generateId();
    if (edited.has(span.dataset.spanId)) {
      span.style.backgroundColor = EDITED_BACKGROUND;
      span.style.opacity = "1";
      span.dataset.edited = "true";
    } else if (!editing) {
      span.style.opacity = "";
    }
  }
}

// While a batch runs: the last mode asked for, and whether every mode asked
// for was Edit Text (a pass outside Edit Text returns the opacities).
let batch = null;

function applyTextSelection(modeClass, editing) {
  for (const pageBox of document.querySelectorAll("#pdf-container .page")) {
    pageBox.classList.remove(...ALL_CLASSES);
    pageBox.classList.add(modeClass);
    markSpans(pageBox, editing);
    hooks.syncEditedTextMasksForPage(pageBox);
  }
}

/**
 * Gives every page box of the page area the class of text-layer mode
 * `mode` ("default", "edit-text", "black-box", "highlight",
 * "strikethrough", "underline"; anything else `no-select`), shows its
 * text layer, gives each span an id, re-marks the page's edited spans
 * (white, fully opaque, `data-edited`), returns the other spans' opacity
 * to the style sheet's outside Edit Text, and redraws the page's masks.
 * Inside `batchTextSelection` the pass waits for the batch's end.
 */
export function toggleTextSelection(mode) {
  const modeClass = textLayerModeClass(mode);
  const editing = modeClass === TEXT_LAYER_MODE_CLASSES["edit-text"];
  if (batch) {
    batch.modeClass = modeClass;
    batch.editing &&= editing;
    return;
  }
  applyTextSelection(modeClass, editing);
}

/**
 * Runs `run` with the text-layer passes it asks for folded into one pass
 * over the page boxes at its end, leaving the pages as the passes one after
 * the other would: the last mode's class, and the opacities returned if any
 * mode was not Edit Text. A load's end resets the modes and restores a tool,
 * which would otherwise walk every span twice. Nested batches join the outer one.
 */
export function batchTextSelection(run) {
  if (batch) return run();
  batch = { modeClass: null, editing: true };
  try {
    return run();
  } finally {
    const { modeClass, editing } = batch;
    batch = null;
    if (modeClass !== null) applyTextSelection(modeClass, editing);
  }
}
