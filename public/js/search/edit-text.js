// The Edit Text tool: a click on existing text masks that span and puts an
// editable text box with the same words, size, font and colour in its place.
// The span stays marked edited, so the export removes the original words.

import { getSelectedElement, markDocumentChanged } from "../elements/editor-state.js";
import { loadFontFace, preloadFontVariants, resolveExistingTextEditFont } from "../fonts/index.js";
import { companionsOf, findElementRecord, takeUndoSnapshot } from "../interaction/element-dom.js";
import { selectElement } from "../interaction/selection.js";
import { getLoadFontTableState } from "../render/font-table.js";
import { isModeOn, setMode } from "../tools/modes/flags.js";
import { showInDocumentFaceWhenCommitted } from "./committed-face.js";
import { syncEditedTextMasksForPage } from "./masks.js";
import { resolveEditedTextSourceColor } from "./source-color.js";
import { documentFaceOfSpan, streamFillColorOfSpan } from "./source-style.js";
import { adoptStreamFillColor, createSpanTextBox, spanBaselineOnPage, totalScaleFactor } from "./span-text-box.js";
import { markSpanEdited, originalPageOfBox, recordEditedSpan, rectOnPage } from "./text-layer-model.js";

const EDIT_TEXT_FLAG = "isEditTextMode";
const BOX_TOP_OFFSET = 3;
const CSS_PER_POINT = 96 / 72;
const FALLBACK_FONT = Object.freeze({ family: "helvetica", variant: "regular" });
const VARIANTS = Object.freeze(["regular", "bold", "italic", "bolditalic"]);

/** True while the Edit Text tool is on. */
export function isEditTextMode() {
  return isModeOn(EDIT_TEXT_FLAG);
}

/** Turns the Edit Text tool on or off. */
export function setEditTextMode(active) {
  setMode(EDIT_TEXT_FLAG, active);
}

async function loadedFont(fontName, variant) {
  preloadFontVariants(fontName, VARIANTS).catch(() => {});
  try {
    await loadFontFace(fontName, variant);
    return { family: fontName, variant };
  } catch {
    return FALLBACK_FONT;
  }
}

function removeBlankBox(node) {
  if (!node.isConnected || node.value.trim() !== "") return;
  const { list, record } = findElementRecord(node);
  if (list && record) list.splice(list.indexOf(record), 1);
  for (const companion of companionsOf(node)) companion.remove();
  if (getSelectedElement() === node) selectElement(null);
  node.remove();
}

// The face of the document's own font first; the span's computed family and the font table otherwise.
function styleOf(span, pageBox, fontData) {
  const computed = getComputedStyle(span);
  const face = documentFaceOfSpan(span);
  const { fontName, variant } = face
    ? { fontName: face.family, variant: face.variant }
    : resolveExistingTextEditFont(fontData, computed);
  return {
    computed,
    fontName,
    variant,
    fontSize: Number.parseFloat(computed.fontSize) / totalScaleFactor(pageBox, CSS_PER_POINT),
  };
}

/**
 * Edits `span` of `pageBox`: an already edited span is only recorded and
 * masked again; any other is marked, recorded and masked, and a focused
 * text box with its text takes its place. Answers the new box's node or null.
 */
export async function editSpan(pageBox, span) {
  const originalPage = originalPageOfBox(pageBox);
  const rect = rectOnPage(span, pageBox);
  if (span.dataset.edited === "true") {
    recordEditedSpan(span, originalPage, rect);
    syncEditedTextMasksForPage(pageBox);
    markDocumentChanged();
    return null;
  }
  const text = span.textContent;
  const fontData = getLoadFontTableState().entries?.[span.dataset.fontId] ?? null;
  const { computed, fontName, variant, fontSize } = styleOf(span, pageBox, fontData);
  const { sourceTextColor } = resolveEditedTextSourceColor(pageBox, span, computed);
  takeUndoSnapshot();
  markSpanEdited(span);
  recordEditedSpan(span, originalPage, rect);
  syncEditedTextMasksForPage(pageBox);
  const font = await loadedFont(fontName, variant);
  const box = createSpanTextBox(pageBox, originalPage, {
    left: rect.left,
    top: rect.top - BOX_TOP_OFFSET,
    text,
    baseline: spanBaselineOnPage(span, pageBox),
    style: {
      fontSize,
      fontFamily: font.family,
      color: sourceTextColor,
      fontWeight: font.variant.includes("bold") ? "bold" : "normal",
      fontStyle: font.variant.includes("italic") ? "italic" : "normal",
    },
    spans: [span],
  });
  const { node } = box;
  adoptStreamFillColor(box, streamFillColorOfSpan(span));
  node.addEventListener("blur", () => removeBlankBox(node));
  showInDocumentFaceWhenCommitted(box, span, pageBox);
  markDocumentChanged();
  selectElement(node);
  node.classList.add("editing");
  node.focus();
  return node;
}

/** The click handler of a page's text layer: edits the clicked span while the tool is on. */
export function onTextLayerClick(event) {
  if (!isEditTextMode()) return;
  const textLayer = event.currentTarget;
  const pageBox = textLayer.closest(".page");
  textLayer.style.opacity = "1";
  const span = [...textLayer.children].find((child) => child.contains(event.target) && child.tagName === "SPAN");
  if (!span || !pageBox) return;
  event.preventDefault();
  event.stopPropagation();
  editSpan(pageBox, span).catch((error) => console.error("Edit Text failed:", error));
}

/** Installs the click handler on the text layer of `pageBox` (once). */
export function attachEditTextHandler(pageBox) {
  const textLayer = pageBox?.querySelector(".textLayer");
  if (!textLayer || textLayer.dataset.editTextHandler === "true") return;
  textLayer.dataset.editTextHandler = "true";
  textLayer.addEventListener("click", onTextLayerClick);
}
