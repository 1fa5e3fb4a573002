// Which font file draws a run of text in the export: the face of the
// text's script when it is written in one the editor carries a face for,
// otherwise the chosen family's variant, with fixed fallbacks. Only files
// of the font manifest are named, so a family from a record never builds
// an address of its own. A leaf module apart from the manifest.

import { FALLBACK_FAMILY, faceUrl } from "./manifest.js";

/** The face every failed choice ends with. */
export const LAST_RESORT_FONT = "/fonts/ARIAL.TTF";

const noto = (script) => ({
  regular: `/fonts/NotoSans${script}-Regular.ttf`,
  bold: `/fonts/NotoSans${script}-Bold.ttf`,
});

// Tried in this order; the first script with a character in the text wins.
const SCRIPT_FACES = Object.freeze([
  { script: "Japanese", pattern: /[\u3040-\u30ff\u31f0-\u31ff]/u, files: noto("JP") },
  { script: "Chinese", pattern: /[\u4e00-\u9fff]/u, files: noto("SC") },
  { script: "Korean", pattern: /[\uac00-\ud7af]/u, files: noto("KR") },
  { script: "Arabic", pattern: /[\u0600-\u06ff]/u, files: noto("Arabic") },
  { script: "Devanagari", pattern: /[\u0900-\u097f]/u, files: noto("Devanagari") },
  { script: "Hebrew", pattern: /[\u0590-\u05ff]/u, files: noto("Hebrew") },
  { script: "Thai", pattern: /[\u0e00-\u0e7f]/u, files: noto("Thai") },
  {
    script: "Greek",
    pattern: /[\u0370-\u03ff\u1f00-\u1fff]/u,
    files: {
      regular: "/fonts/ARIAL.TTF",
      bold: "/fonts/ARIALBD.TTF",
      italic: "/fonts/ARIALI.TTF",
      bolditalic: "/fonts/ARIALBI.TTF",
    },
  },
]);

const GENERIC_FAMILIES = Object.freeze({
  serif: "timesnewroman",
  "sans-serif": "helvetica",
  monospace: "courier",
  cursive: "helvetica",
  fantasy: "helvetica",
});

/** "bolditalic", "bold", "italic" or "regular" from a CSS weight and style. */
export function fontVariant(fontWeight = "normal", fontStyle = "normal") {
  const bold = fontWeight === "bold";
  const italic = fontStyle === "italic";
  if (bold && italic) return "bolditalic";
  if (bold) return "bold";
  return italic ? "italic" : "regular";
}

/** A family name lower-cased, a generic CSS family mapped to its font key. */
export function normalizeFamily(fontFamily) {
  const family = String(fontFamily ?? FALLBACK_FAMILY)
    .trim()
    .toLowerCase();
  return Object.hasOwn(GENERIC_FAMILIES, family) ? GENERIC_FAMILIES[family] : family;
}

/** The script face entry whose characters `text` uses first in table order, or null. */
export function scriptOfText(text) {
  return SCRIPT_FACES.find(({ pattern }) => pattern.test(String(text ?? ""))) ?? null;
}

const [JAPANESE, CHINESE] = SCRIPT_FACES;

/**
 * The script face entry of one character of `text`, or null: a Chinese
 * character takes the Japanese face when `text` also holds kana, as the
 * whole-text choice does.
 */
export function scriptOfCharacter(character, text) {
  const script = scriptOfText(character);
  if (script === CHINESE && JAPANESE.pattern.test(String(text ?? ""))) return JAPANESE;
  return script;
}

function scriptFile(script, variant) {
  const upright = variant.includes("bold") ? "bold" : "regular";
  return script.files[variant] ?? script.files[upright];
}

/**
 * The font files to try for one character of `text`: its script's file
 * (see `scriptOfCharacter`), else the family's chain as for other text;
 * then the last-resort face and every script file of the variant, so that
 * a character outside the table's scripts (Cyrillic in a face without it,
 * a symbol) still finds a face that has it.
 */
export function characterFontCandidates(character, text, fontFamily, fontWeight, fontStyle) {
  const variant = fontVariant(fontWeight, fontStyle);
  const script = scriptOfCharacter(character, text);
  const files = script ? [scriptFile(script, variant)] : fontFileCandidates("", fontFamily, fontWeight, fontStyle);
  files.push(LAST_RESORT_FONT, ...SCRIPT_FACES.map((entry) => scriptFile(entry, variant)));
  return [...new Set(files.filter(Boolean))];
}

/**
 * The font files to try for `text`, in order, ending with the last-resort
 * face. Script text: its script's file for the variant (italics use the
 * upright file where the script has none). Other text: the family's
 * variant, its regular face, Helvetica's regular face, as far as the
 * manifest has them.
 */
export function fontFileCandidates(text, fontFamily, fontWeight, fontStyle) {
  const variant = fontVariant(fontWeight, fontStyle);
  const script = scriptOfText(text);
  const files = [];
  if (script) {
    files.push(scriptFile(script, variant));
  } else {
    const family = normalizeFamily(fontFamily);
    files.push(faceUrl(family, variant), faceUrl(family, "regular"), faceUrl(FALLBACK_FAMILY, "regular"));
  }
  files.push(LAST_RESORT_FONT);
  return [...new Set(files.filter(Boolean))];
}
