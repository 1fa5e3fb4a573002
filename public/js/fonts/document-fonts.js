// Matching the fonts of an opened document to registry families: which name
// of the rendering library's font best describes it, which family of the
// manifest that name stands for, and in which style. Pure functions.

import { FALLBACK_FAMILY } from "./manifest.js";

// Families tried in this order: the first whose key is contained in the
// normalised name wins, so DejaVuSansMono is dejavusans and a name holding
// both "arial" and another key takes the other one.
const MATCH_ORDER = Object.freeze([
  "antiqua",
  "calibri",
  "cambria",
  "centurygothic",
  "courier",
  "dejavusans",
  "dejavuserif",
  "futura",
  "garamond",
  "georgia",
  "gillsans",
  "helvetica",
  "lato",
  "myriad",
  "opensans",
  "roboto",
  "sourcesans",
  "timesnewroman",
  "trebuchet",
  "verdana",
  "arial",
]);

// Times-Roman, TimesNewRomanPS, Times New Roman: every Times is the one family.
const TIMES_PATTERN = /times/i;
const SEPARATORS = /[-_\s]/g;
const GENERIC_NAMES = new Set(["", "unknown", "sansserif", "serif", "monospace", "systemui"]);
// The rendering library names faces it loads itself like g_d0_f1 (g_d0_sf1
// for substitutes); with separators removed: "g", letters or digits, "f" and digits.
const SYNTHETIC_PATTERN = /^g[a-z0-9]+f\d+$/;
// Short spellings of bold italic: BoldIt, Bold-Ital.
const BOLD_ITALIC_SHORT = /bold[-_]?it/;

/**
 * Normalised key of a document font name: any name holding "times" is
 * "timesnewroman"; any other is lower-cased without hyphens, underscores
 * and blanks. Non-strings normalise to "".
 */
export function normalizeDocumentFontName(name) {
  if (typeof name !== "string") return "";
  if (TIMES_PATTERN.test(name)) return "timesnewroman";
  return name.toLowerCase().replace(SEPARATORS, "");
}

/**
 * True for names that say nothing about the face: empty, "unknown", the CSS
 * generic families, and the rendering library's synthetic face names.
 */
export function isGenericFontName(name) {
  const key = normalizeDocumentFontName(name);
  return GENERIC_NAMES.has(key) || SYNTHETIC_PATTERN.test(key);
}

function text(value) {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

/**
 * Candidate names of one document font, in order and without repeats: the
 * library's internal font name, the text-content style's family, then of the
 * library's loaded font object its name, loaded name, fallback name, CSS font
 * family, system font family, system loaded name, the name in its data and
 * its font family. Missing and empty values are left out.
 */
/** @param {{internalName?: string, style?: any, fontObject?: any}} [source] */
export function documentFontCandidates({ internalName, style, fontObject } = {}) {
  const object = fontObject ?? {};
  const values = [
    internalName,
    style?.fontFamily,
    object.name,
    object.loadedName,
    object.fallbackName,
    object.cssFontInfo?.fontFamily,
    object.systemFontInfo?.css,
    object.systemFontInfo?.loadedName,
    object.data?.name,
    object.fontFamily,
  ];
  const candidates = [];
  for (const value of values) {
    const name = text(value);
    if (name !== null && !candidates.includes(name)) candidates.push(name);
  }
  return candidates;
}

/**
 * Style of a document font from its names (the internal name and every
 * candidate, joined and lower-cased): "bolditalic", "bold", "italic" or
 * "regular". Names spell the slanted bold many ways (BoldItalic, Bold-Ital,
 * BoldIt, BoldOblique, "Bold Italic"), so any name with both a bold and a
 * slant word is bolditalic.
 */
export function documentFontVariant(internalName, candidates) {
  const joined = [internalName, ...candidates]
    .filter((name) => typeof name === "string")
    .join(" ")
    .toLowerCase();
  const bold = joined.includes("bold");
  const slanted = joined.includes("italic") || joined.includes("oblique");
  if (bold && (slanted || BOLD_ITALIC_SHORT.test(joined))) return "bolditalic";
  if (bold) return "bold";
  if (slanted) return "italic";
  return "regular";
}

/** The registry family whose key the normalised name contains; helvetica when none does. */
export function matchFamilyName(name) {
  const key = normalizeDocumentFontName(name);
  return MATCH_ORDER.find((family) => key.includes(family)) ?? FALLBACK_FAMILY;
}

/**
 * Matches one font of an opened document to a registry family.
 *
 * Input: {internalName, style, fontObject}: the rendering library's font name
 * as used in the text content (e.g. "g_d0_f1"), that font's entry of the text
 * content's `styles` (its `fontFamily` is read) and the library's loaded font
 * object for that name (`page.commonObjs`), each optional.
 * Output: {name, matchedFont, variant, fontCandidates}: the best source name
 * (the first candidate that is not generic, else the first candidate, else
 * the internal name, else "Unknown"), the family key of the manifest (always
 * one of them; helvetica when nothing matches), the style and the candidates.
 * Never throws.
 * @param {{internalName?: string, style?: any, fontObject?: any}} [source]
 */
export function matchDocumentFont({ internalName, style, fontObject } = {}) {
  const fontCandidates = documentFontCandidates({ internalName, style, fontObject });
  const name =
    fontCandidates.find((candidate) => !isGenericFontName(candidate)) ??
    fontCandidates[0] ??
    text(internalName) ??
    "Unknown";
  return {
    name,
    matchedFont: matchFamilyName(name),
    variant: documentFontVariant(internalName, fontCandidates),
    fontCandidates,
  };
}
