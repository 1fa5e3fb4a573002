// The editor's own text fonts: every family key with the file format of each
// of its styles, the face descriptors of the styles and the served address of
// every file. A leaf module: it imports nothing and touches no DOM, so the
// build's font staging reads it too.

const FOUR_TTF = Object.freeze({ regular: "ttf", bold: "ttf", italic: "ttf", bolditalic: "ttf" });
const FOUR_OTF = Object.freeze({ regular: "otf", bold: "otf", italic: "otf", bolditalic: "otf" });

/** Family key → style → file format ("ttf" or "otf"). */
export const FONT_MANIFEST = Object.freeze({
  antiqua: FOUR_TTF,
  arial: FOUR_TTF,
  calibri: FOUR_TTF,
  cambria: FOUR_TTF,
  centurygothic: FOUR_TTF,
  courier: FOUR_TTF,
  dejavusans: Object.freeze({ regular: "ttf", bold: "ttf" }),
  dejavuserif: FOUR_TTF,
  futura: FOUR_TTF,
  garamond: FOUR_TTF,
  georgia: FOUR_TTF,
  gillsans: FOUR_OTF,
  helvetica: FOUR_TTF,
  lato: FOUR_TTF,
  myriad: FOUR_TTF,
  opensans: FOUR_TTF,
  roboto: FOUR_TTF,
  sourcesans: FOUR_OTF,
  timesnewroman: FOUR_TTF,
  trebuchet: FOUR_TTF,
  verdana: FOUR_TTF,
});

/** The four styles, in declaration order. */
export const FONT_STYLES = Object.freeze(["regular", "bold", "italic", "bolditalic"]);

/** Face descriptors of each style. */
export const STYLE_DESCRIPTORS = Object.freeze({
  regular: Object.freeze({ weight: "normal", style: "normal" }),
  bold: Object.freeze({ weight: "bold", style: "normal" }),
  italic: Object.freeze({ weight: "normal", style: "italic" }),
  bolditalic: Object.freeze({ weight: "bold", style: "italic" }),
});

/** The CSS `format()` name of each file format. */
export const FORMAT_NAMES = Object.freeze({ ttf: "truetype", otf: "opentype" });

/** The family every unknown request falls back to. */
export const FALLBACK_FAMILY = "helvetica";

/** Served folder of the font files. */
export const FONTS_PATH = "/fonts/";

/**
 * Font menus as [value, label]: the text controls offer all of them, the
 * table controls the first TABLE_FONT_MENU_LENGTH.
 */
export const FONT_MENU_OPTIONS = Object.freeze([
  ["helvetica", "Helvetica"],
  ["arial", "Arial"],
  ["timesnewroman", "Times New Roman"],
  ["courier", "Courier"],
  ["georgia", "Georgia"],
  ["verdana", "Verdana"],
  ["calibri", "Calibri"],
  ["cambria", "Cambria"],
  ["garamond", "Garamond"],
  ["trebuchet", "Trebuchet MS"],
  ["lato", "Lato"],
  ["opensans", "Open Sans"],
  ["roboto", "Roboto"],
]);
export const TABLE_FONT_MENU_LENGTH = 10;

/**
 * True when `family` is a key of the manifest. Only own keys count, so that
 * names such as "constructor" or "__proto__" never select anything.
 */
export function isManifestFamily(family) {
  return typeof family === "string" && Object.hasOwn(FONT_MANIFEST, family);
}

/** True when `style` is one of the four style names. */
export function isFontStyle(style) {
  return FONT_STYLES.includes(style);
}

/**
 * File format of one face, or null when the family is not in the manifest or
 * lacks that style (dejavusans has no italics).
 */
export function faceFormat(family, style) {
  if (!isManifestFamily(family) || !isFontStyle(style)) return null;
  return Object.hasOwn(FONT_MANIFEST[family], style) ? FONT_MANIFEST[family][style] : null;
}

/** Registered family name of a face: family key + "-" + style (helvetica-bold). */
export function faceName(family, style) {
  return `${family}-${style}`;
}

/**
 * Served address of one face ("/fonts/helvetica/bold.ttf"), or null when the
 * manifest has no such face. The address is built only from manifest keys.
 */
export function faceUrl(family, style) {
  const format = faceFormat(family, style);
  return format ? `${FONTS_PATH}${family}/${style}.${format}` : null;
}

/** Every face of the manifest as {family, style, format, url}, in manifest order. */
export function manifestFaces() {
  const faces = [];
  for (const [family, styles] of Object.entries(FONT_MANIFEST)) {
    for (const style of FONT_STYLES) {
      if (Object.hasOwn(styles, style))
        faces.push({ family, style, format: styles[style], url: faceUrl(family, style) });
    }
  }
  return faces;
}
