// Declaring the manifest's faces to the webview and loading them on demand.
// The style sheet that receives the rules, the font loader and the log are
// passed in, so the registry runs against fakes as well as the page.

import {
  FALLBACK_FAMILY,
  FONT_STYLES,
  FORMAT_NAMES,
  STYLE_DESCRIPTORS,
  faceFormat,
  faceName,
  faceUrl,
  isFontStyle,
  isManifestFamily,
  manifestFaces,
} from "./manifest.js";

// The size the load check asks for; any size loads the whole face.
const LOAD_CHECK_SIZE = "16px";
const FALLBACK_FACE = faceName(FALLBACK_FAMILY, "regular");

function fontFaceRule(family, style) {
  const { weight, style: fontStyle } = STYLE_DESCRIPTORS[style];
  const format = FORMAT_NAMES[faceFormat(family, style)];
  return (
    `@font-face { font-family: "${faceName(family, style)}"; ` +
    `src: url("${faceUrl(family, style)}") format("${format}"); ` +
    `font-weight: ${weight}; font-style: ${fontStyle}; font-display: swap; }`
  );
}

/**
 * Makes the font registry of one page.
 *
 * Input: `getSheet()` answers the CSSStyleSheet that takes the rules (the
 * `dynamic-fonts` style element's sheet), or null; `fontSet` is the webview's
 * font loader (`document.fonts`: `load(font)` and `ready`), or null when there
 * is none; `log` takes `warn(message, error)`.
 * Output: {registerAllFontFaces, registerFamily, loadFontFace,
 * preloadFontVariants, registeredFaces}.
 */
export function createFontRegistry({ getSheet, fontSet = null, log = console }) {
  const registered = new Set();
  const pendingLoads = new Map();

  function registerFace(family, style) {
    const name = faceName(family, style);
    if (registered.has(name)) return true;
    if (!faceFormat(family, style)) return false;
    try {
      const sheet = getSheet();
      if (!sheet) throw new Error("the font style sheet is missing");
      sheet.insertRule(fontFaceRule(family, style), sheet.cssRules.length);
      registered.add(name);
      return true;
    } catch (error) {
      log.warn(`Failed to insert @font-face rule for ${name}`, error);
      return false;
    }
  }

  /** Declares every style of one manifest family; other names do nothing. */
  function registerFamily(family) {
    if (!isManifestFamily(family)) return;
    for (const style of FONT_STYLES) registerFace(family, style);
  }

  /**
   * Declares every face of the manifest that is not declared yet; no file is
   * fetched until text needs it. A rule that cannot be inserted is logged
   * and the others follow.
   */
  function registerAllFontFaces() {
    for (const { family, style } of manifestFaces()) registerFace(family, style);
  }

  // Loads one registered face once; later calls share the first load. A
  // failed check is logged and the name answered anyway. The request names
  // the face's own weight and style: WebKit loads nothing for an upright
  // request of a family that has only an italic face.
  function ensureLoaded(family, style) {
    const name = faceName(family, style);
    if (!fontSet) return Promise.resolve(name);
    let pending = pendingLoads.get(name);
    if (!pending) {
      const { weight, style: fontStyle } = STYLE_DESCRIPTORS[style];
      pending = (async () => {
        try {
          await fontSet.load(`${fontStyle} ${weight} ${LOAD_CHECK_SIZE} "${name}"`);
          await fontSet.ready;
        } catch (error) {
          log.warn(`Font load check failed for ${name}`, error);
        }
        return name;
      })();
      pendingLoads.set(name, pending);
    }
    return pending;
  }

  /**
   * Answers the registered family name of a face once it is ready to use.
   *
   * Input: a family key (any case) and a style; a style other than the four
   * known ones means regular. Output: a promise of the family name, such as
   * "arial-bold". A family outside the manifest, or a style the family lacks
   * (dejavusans italic), answers helvetica regular instead. Never rejects.
   */
  async function loadFontFace(fontName, variant) {
    const family = String(fontName ?? "").toLowerCase();
    const style = isFontStyle(variant) ? variant : "regular";
    const name = faceName(family, style);
    if (registered.has(name)) return ensureLoaded(family, style);
    registerFamily(family);
    if (registered.has(name)) return ensureLoaded(family, style);
    if (family === FALLBACK_FAMILY) return FALLBACK_FACE;
    return loadFontFace(FALLBACK_FAMILY, "regular");
  }

  /**
   * Loads several styles of one family (default all four) and answers the
   * set of family names loaded, fallbacks included.
   */
  async function preloadFontVariants(fontName, variants = FONT_STYLES) {
    return new Set(await Promise.all([...variants].map((variant) => loadFontFace(fontName, variant))));
  }

  return {
    registerAllFontFaces,
    registerFamily,
    loadFontFace,
    preloadFontVariants,
    registeredFaces: () => new Set(registered),
  };
}
