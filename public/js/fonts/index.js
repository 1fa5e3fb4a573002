// Entry of the font registry on the editor page: fills the font menus,
// declares every face when the page is idle and publishes the registry.
// Modules import the functions from here; classic scripts find
// `loadFontFace` and `FONT_MANIFEST` on the window.

import { FONT_MANIFEST } from "./manifest.js";
import { createFontRegistry } from "./faces.js";
import { createTextMeasurer } from "./measure.js";
import { fillFontMenus, scheduleFaceRegistration } from "./page-setup.js";

export { matchDocumentFont } from "./document-fonts.js";
export { resolveExistingTextEditFont } from "./edit-font.js";
export { FONT_MANIFEST };

const registry = createFontRegistry({
  getSheet: () => document.getElementById("dynamic-fonts")?.sheet ?? null,
  fontSet: document.fonts ?? null,
  log: console,
});

export const { registerAllFontFaces, loadFontFace, preloadFontVariants } = registry;

/** measureTextMetrics(text, fontFamily, fontSize, fontWeight = "normal", fontStyle = "normal") → {width, height} in CSS px. */
export const measureTextMetrics = createTextMeasurer(() => document.createElement("canvas").getContext("2d"));

fillFontMenus(document);

scheduleFaceRegistration(window, registerAllFontFaces);

Object.assign(window, { loadFontFace, FONT_MANIFEST });
