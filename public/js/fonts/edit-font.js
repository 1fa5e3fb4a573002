// Which registry face stands in for a span of existing text that the user
// edits: the span's own computed families first, the document font table's
// match second. Pure functions.

import { FALLBACK_FAMILY, isFontStyle, isManifestFamily } from "./manifest.js";

// Normalised family name → registry family.
const EDIT_FONT_ALIASES = Object.freeze({
  arialmt: "arial",
  arial: "arial",
  helvetica: "helvetica",
  helveticaneue: "helvetica",
  centuryschoolbook: "timesnewroman",
  schoolbook: "timesnewroman",
  timesnewroman: "timesnewroman",
  timesroman: "timesnewroman",
  times: "timesnewroman",
  courier: "courier",
  couriernew: "courier",
  calibri: "calibri",
  cambria: "cambria",
  georgia: "georgia",
  verdana: "verdana",
  trebuchetms: "trebuchet",
  tahoma: "arial",
  garamond: "garamond",
});

const NAME_NOISE = /["'\-_\s]/g;

/** A family name lower-cased without quotes, hyphens, underscores and blanks. */
export function normalizeEditFontName(name) {
  return typeof name === "string" ? name.toLowerCase().replace(NAME_NOISE, "") : "";
}

/**
 * Splits a CSS font-family list at the commas outside quotes; each family
 * trimmed and without its surrounding quotes; empty entries dropped.
 */
export function splitFontFamilyList(list) {
  if (typeof list !== "string") return [];
  const families = [];
  let current = "";
  let quote = null;
  for (const char of list) {
    if (quote) {
      if (char === quote) quote = null;
      else current += char;
    } else if (char === '"' || char === "'") {
      quote = char;
    } else if (char === ",") {
      families.push(current.trim());
      current = "";
    } else {
      current += char;
    }
  }
  families.push(current.trim());
  return families.filter((family) => family !== "");
}

/** The registry family a computed family name stands for, or null. */
function registryFamilyOf(name) {
  const key = normalizeEditFontName(name);
  if (Object.hasOwn(EDIT_FONT_ALIASES, key)) return EDIT_FONT_ALIASES[key];
  return isManifestFamily(key) ? key : null;
}

/**
 * Chooses the registry family and style for editing a span of existing text.
 *
 * Input: `fontData`, the span's entry of the document font table
 * ({matchedFont, variant}, may be missing), and `computedStyle`, the span's
 * computed style (its `fontFamily` list is read; may be missing).
 * Output: {fontName, variant, source, computedFamilies}. The first computed
 * family that is an alias or a manifest family gives `fontName` with source
 * "computed-style-family"; otherwise the table's matched family (helvetica
 * when it is missing or not in the manifest) with source "fontdata-fallback".
 * The variant is the table's (regular when missing or unknown). The computed
 * family list is always returned. Never throws.
 */
export function resolveExistingTextEditFont(fontData, computedStyle) {
  const computedFamilies = splitFontFamilyList(computedStyle?.fontFamily);
  const variant = isFontStyle(fontData?.variant) ? fontData.variant : "regular";
  for (const family of computedFamilies) {
    const fontName = registryFamilyOf(family);
    if (fontName) return { fontName, variant, source: "computed-style-family", computedFamilies };
  }
  const matched = isManifestFamily(fontData?.matchedFont) ? fontData.matchedFont : FALLBACK_FAMILY;
  return { fontName: matched, variant, source: "fontdata-fallback", computedFamilies };
}
