// Entry of the font registry on the editor page. Importing it does nothing:
// the registry is made on its first use, and `installFonts` fills the font
// menus and declares every face when the page is idle; `windowPublication`
// gives the window's writer what classic scripts find there (`loadFontFace`; the manifest for the
// tests).

import { FONT_MANIFEST } from "./manifest.js";
import { createFontRegistry } from "./faces.js";
import { createTextMeasurer } from "./measure.js";
import { fillFontMenus, scheduleFaceRegistration } from "./page-setup.js";
import { byIdOrNull } from "../dom.js";

export { matchDocumentFont } from "./document-fonts.js";
export { resolveExistingTextEditFont } from "./edit-font.js";
export { FONT_MANIFEST };

let registry = null;

function fontRegistry() {
  registry ??= createFontRegistry({
    getSheet: () => byIdOrNull("dynamic-fonts", HTMLStyleElement)?.sheet ?? null,
    fontSet: document.fonts ?? null,
    log: console,
  });
  return registry;
}

/** Declares every face of the manifest (once). */
export const registerAllFontFaces = (...args) => fontRegistry().registerAllFontFaces(...args);
/** loadFontFace(family, variant) → the face name once it is loaded. */
export const loadFontFace = (...args) => fontRegistry().loadFontFace(...args);
/** Loads the faces of several variants of a family. */
export const preloadFontVariants = (...args) => fontRegistry().preloadFontVariants(...args);

/** measureTextMetrics(text, fontFamily, fontSize, fontWeight = "normal", fontStyle = "normal") → {width, height} in CSS px. */
export const measureTextMetrics = createTextMeasurer(() => document.createElement("canvas").getContext("2d"));

/**
 * Fills the font menus, schedules the face declarations (then
 * `afterRegistration`).
 * @param {{afterRegistration?: () => void}} [options]
 */
export function installFonts({ afterRegistration } = {}) {
  fillFontMenus(document);
  scheduleFaceRegistration(window, registerAllFontFaces, { afterRegistration });
}

/**
 * The face loader on the window; the manifest for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { loadFontFace }, testValues: { FONT_MANIFEST } };
}
