// The registry face closest to a font of the document itself, from the
// font's PDF name (subset prefix dropped) and its descriptor: the standard
// fonts under their usual names (URW's and TeX's included) and the office
// families the registry ships, then the descriptor's serif, fixed-pitch and
// italic flags and its weight. Pure functions.

const SUBSET_PREFIX = /^[A-Z]{6}\+/u;
const NAME_NOISE = /[\s_-]/gu;

// Descriptor flags (ISO 32000-1, 9.8.2).
const FIXED_PITCH = 1;
const SERIF = 2;
const ITALIC = 64;
const FORCE_BOLD = 1 << 18;
const BOLD_WEIGHT = 600;

// Name prefixes (lower case, no separators) → registry family, tried in order.
const NAME_FAMILIES = Object.freeze([
  ["timesnewroman", "timesnewroman"],
  ["times", "timesnewroman"],
  ["nimbusromno9l", "timesnewroman"],
  ["nimbusroman", "timesnewroman"],
  ["texgyretermes", "timesnewroman"],
  ["liberationserif", "timesnewroman"],
  ["tinos", "timesnewroman"],
  ["ptmr", "timesnewroman"],
  ["ptmb", "timesnewroman"],
  ["ptmri", "timesnewroman"],
  ["ptmbi", "timesnewroman"],
  ["helvetica", "helvetica"],
  ["nimbussanl", "helvetica"],
  ["nimbussans", "helvetica"],
  ["texgyreheros", "helvetica"],
  ["liberationsans", "helvetica"],
  ["phvr", "helvetica"],
  ["phvb", "helvetica"],
  ["arimo", "arial"],
  ["arial", "arial"],
  ["couriernew", "courier"],
  ["courier", "courier"],
  ["nimbusmonl", "courier"],
  ["nimbusmono", "courier"],
  ["texgyrecursor", "courier"],
  ["liberationmono", "courier"],
  ["cousine", "courier"],
  ["pcrr", "courier"],
  ["calibri", "calibri"],
  ["carlito", "calibri"],
  ["cambria", "cambria"],
  ["caladea", "cambria"],
  ["georgia", "georgia"],
  ["gelasio", "georgia"],
  ["verdana", "verdana"],
  ["garamond", "garamond"],
  ["ebgaramond", "garamond"],
  ["trebuchet", "trebuchet"],
  ["centurygothic", "centurygothic"],
  ["gillsans", "gillsans"],
  ["futura", "futura"],
  ["lato", "lato"],
  ["opensans", "opensans"],
  ["roboto", "roboto"],
  ["myriad", "myriad"],
  ["sourcesans", "sourcesans"],
  ["dejavuserif", "dejavuserif"],
  ["dejavusans", "dejavusans"],
  ["bookantiqua", "antiqua"],
  ["palatino", "antiqua"],
  // TeX's Computer Modern: typewriter, sans serif, then the roman faces.
  ["cmtt", "courier"],
  ["cmitt", "courier"],
  ["cmsltt", "courier"],
  ["lmmono", "courier"],
  ["cmss", "helvetica"],
  ["lmsans", "helvetica"],
  ["cmr", "timesnewroman"],
  ["cmbx", "timesnewroman"],
  ["cmti", "timesnewroman"],
  ["cmsl", "timesnewroman"],
  ["cmb", "timesnewroman"],
  ["lmroman", "timesnewroman"],
]);

// Weight and slant words of font names; "Medi" is URW's medium, drawn bold.
const BOLD_WORDS = /bold|black|heavy|semibold|demibold|demi|medi|bd$|cmbx|cmb\d/u;
const ITALIC_WORDS = /italic|oblique|ital|slanted|cmti|cmsl|cmitt|it$/u;

/** A PDF font name lower-cased without its subset prefix, blanks, hyphens and underscores. */
export function normalizePdfFontName(name) {
  if (typeof name !== "string") return "";
  return name.replace(SUBSET_PREFIX, "").toLowerCase().replace(NAME_NOISE, "");
}

function familyOfName(key, flags) {
  const found = NAME_FAMILIES.find(([prefix]) => key.startsWith(prefix));
  if (found) return found[1];
  if ((flags & FIXED_PITCH) !== 0) return "courier";
  if ((flags & SERIF) !== 0) return "timesnewroman";
  return "helvetica";
}

/**
 * The registry face of a document font.
 *
 * Input: {baseFont, flags, fontWeight, italicAngle} as the content engine
 * or the rendering library reads them (each optional; `bold` and `italic`
 * booleans are read too when the library already decided them).
 * Output: {family, variant}: the family found from the name, else from the
 * fixed-pitch and serif flags (Helvetica's face when neither), and the
 * variant from the name's weight and slant words, the descriptor's weight,
 * force-bold and italic flags and its italic angle.
 * @param {{baseFont?: string, flags?: number, fontWeight?: number, italicAngle?: number, bold?: boolean, italic?: boolean}} [font]
 */
export function registryFaceForPdfFont({ baseFont, flags, fontWeight, italicAngle, bold, italic } = {}) {
  const key = normalizePdfFontName(baseFont);
  const flagBits = Number.isInteger(flags) ? flags : 0;
  const family = familyOfName(key, flagBits);
  const isBold =
    bold === true ||
    BOLD_WORDS.test(key) ||
    (Number(fontWeight) >= BOLD_WEIGHT && Number.isFinite(Number(fontWeight))) ||
    (flagBits & FORCE_BOLD) !== 0;
  const isItalic =
    italic === true ||
    ITALIC_WORDS.test(key) ||
    (flagBits & ITALIC) !== 0 ||
    (Number.isFinite(Number(italicAngle)) && Number(italicAngle) !== 0);
  const variant = isBold && isItalic ? "bolditalic" : isBold ? "bold" : isItalic ? "italic" : "regular";
  return { family, variant };
}
