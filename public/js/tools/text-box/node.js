// The node of a text box: a text area placed in screen px from its record
// (base px × the zoom), its font size carried by `--font-size` (points ×
// the zoom, drawn × 4/3 by the style sheet) and its face the registry face
// of its family and variant followed by common fall-backs.

import { withAnnotationDefaults } from "../../elements/records.js";
import { fontVariant } from "../../fonts/font-choice.js";

/** Faces behind a text box's registry face, for characters it lacks or while it loads. */
export const FACE_FALLBACKS = "Helvetica, Arial, sans-serif";

/** The CSS family list of a registry face name ("helvetica-bold"). */
export function faceStack(faceName) {
  return `"${faceName}", ${FACE_FALLBACKS}`;
}

/** The registry face name of a family key in a variant ("helvetica" + "bold" → "helvetica-bold"). */
export function registryFaceName(family, variant) {
  return `${String(family || "helvetica").toLowerCase()}-${variant}`;
}

/** Sets the node's `--font-size` to `fontSize` points at `zoom`. */
export function setNodeFontSize(node, fontSize, zoom) {
  node.style.setProperty("--font-size", `${fontSize * zoom}px`);
}

/** The node's `--font-size` in px, or `fallback` when it cannot be read. */
export function nodeFontSize(node, fallback = 12) {
  const value = Number.parseFloat(node.style.getPropertyValue("--font-size"));
  return Number.isFinite(value) && value > 0 ? value : fallback;
}

/**
 * A text area of class `annotation-text` for `record` at `zoom`: the
 * record's text, geometry × zoom (read defaults for absent fields),
 * `--font-size`, colour, face, weight, style, decoration, element id,
 * owner and rotation. Not yet attached.
 */
export function createTextboxNode(record, zoom) {
  const shown = withAnnotationDefaults(record);
  const node = document.createElement("textarea");
  node.className = "annotation-text";
  node.spellcheck = false;
  node.value = shown.text ?? "";
  node.dataset.elementId = String(record.id);
  if (record.automationStepId) node.dataset.automationStepId = record.automationStepId;
  Object.assign(node.style, {
    left: `${shown.x * zoom}px`,
    top: `${shown.y * zoom}px`,
    width: `${shown.width * zoom}px`,
    height: `${shown.height * zoom}px`,
    color: shown.color,
    fontWeight: shown.fontWeight,
    fontStyle: shown.fontStyle,
    textDecoration: shown.textDecoration,
    fontFamily: faceStack(registryFaceName(shown.fontFamily, fontVariant(shown.fontWeight, shown.fontStyle))),
  });
  setNodeFontSize(node, shown.fontSize, zoom);
  if (Number(record.rotation)) node.style.transform = `rotate(${record.rotation}deg)`;
  return node;
}
