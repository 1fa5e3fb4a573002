// The node of a text box: a text area placed in screen px from its record
// (base px × the zoom), its font size carried by `--font-size` (points ×
// the zoom, drawn × 4/3 by the style sheet) and its face the registry face
// of its family and variant followed by common fall-backs.

import { withAnnotationDefaults } from "../../elements/records.js";
import { fontVariant, scriptOfCharacter } from "../../fonts/font-choice.js";

/** Faces behind a text box's registry face, for characters it lacks or while it loads. */
export const FACE_FALLBACKS = "Helvetica, Arial, sans-serif";

const declaredScriptFaces = new Set();

// The family under which the shipped face of a script (the export's
// choice) is declared to the webview, declared on first use; the file is
// fetched only when text needs it.
function scriptFaceFamily(script, variant) {
  const style = script.files[variant] ? variant : variant.includes("bold") ? "bold" : "regular";
  const family = `script-${script.script.toLowerCase()}-${style}`;
  if (!declaredScriptFaces.has(family) && typeof FontFace === "function" && document.fonts) {
    declaredScriptFaces.add(family);
    /** @type {FontFaceDescriptors} */
    const descriptors = { weight: style.includes("bold") ? "bold" : "normal", style: "normal", display: "swap" };
    document.fonts.add(new FontFace(family, `url("${script.files[style]}")`, descriptors));
  }
  return family;
}

/** The shipped script faces for the characters of `text` in a variant, in order of first use. */
export function scriptFaceFamilies(text, variant = "regular") {
  const families = [];
  for (const character of new Set(String(text ?? ""))) {
    const script = scriptOfCharacter(character, text);
    if (!script) continue;
    const family = scriptFaceFamily(script, variant);
    if (!families.includes(family)) families.push(family);
  }
  return families;
}

/**
 * The CSS family list of a registry face name ("helvetica-bold"): the face,
 * then the shipped faces of the scripts `text` holds (so that a machine
 * without such system fonts shows them), then the common fall-backs.
 */
export function faceStack(faceName, text = "") {
  const variant = String(faceName).split("-").slice(1).join("-") || "regular";
  const scripts = scriptFaceFamilies(text, variant)
    .map((family) => `"${family}", `)
    .join("");
  return `"${faceName}", ${scripts}${FACE_FALLBACKS}`;
}

/** Shows `node` in a registry face, with the script faces its text needs, kept up as its text changes. */
export function applyFaceStack(node, faceName) {
  node.dataset.faceName = faceName;
  node.style.fontFamily = faceStack(faceName, node.value);
}

function followTextScripts(node) {
  node.addEventListener("input", () => {
    if (!node.dataset.faceName) return;
    const stack = faceStack(node.dataset.faceName, node.value);
    if (node.style.fontFamily !== stack) node.style.fontFamily = stack;
  });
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
  });
  applyFaceStack(node, registryFaceName(shown.fontFamily, fontVariant(shown.fontWeight, shown.fontStyle)));
  followTextScripts(node);
  setNodeFontSize(node, shown.fontSize, zoom);
  if (Number(record.rotation)) node.style.transform = `rotate(${record.rotation}deg)`;
  return node;
}
