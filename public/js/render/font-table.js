// The load's font table: one entry per font of the opened document, in
// order of first appearance in the text layers, matched to a family of the
// font registry. Editing existing text reads it through a span's
// `data-font-id`. Every font of the table is fetched once, without waiting.

import { loadFontFace } from "../fonts/index.js";
import { matchDocumentFont } from "./font-matching.js";

const KEY_PREFIX = "font_";
const PRELOAD_TEXT = "preload";

// The library's loaded font object of `fontName`, when the page's renders
// have delivered it; text extraction alone does not.
function loadedFontObject(page, fontName) {
  try {
    return page?.commonObjs?.has(fontName) ? page.commonObjs.get(fontName) : null;
  } catch {
    return null;
  }
}

function summarize(fontObject) {
  return {
    name: fontObject?.name ?? null,
    loadedName: fontObject?.loadedName ?? null,
    fallbackName: fontObject?.fallbackName ?? null,
    fontFamily: fontObject?.fontFamily ?? null,
    cssFontFamily: fontObject?.cssFontInfo?.fontFamily ?? null,
    systemFamily: fontObject?.systemFontInfo?.css ?? null,
  };
}

/** A new, empty font table for one load. */
export function createFontTable() {
  return { entries: {}, keysByFontName: new Map(), preloaded: new Set() };
}

let loadFontTable = createFontTable();

/** The font table of the last load, also for text layers built after it (pages brought back by undo). */
export function getLoadFontTableState() {
  return loadFontTable;
}

/** Starts an empty font table for a new load and answers it. */
export function startLoadFontTable() {
  loadFontTable = createFontTable();
  return loadFontTable;
}

/**
 * The key of `fontName` (the library's internal font name) in `table`,
 * registering it first when it is new. `styles` is the text content's style
 * map; `page` the library page the name comes from. Answers "font_<n>".
 */
export function registerDocumentFont(table, fontName, styles, page) {
  const known = table.keysByFontName.get(fontName);
  if (known) return known;
  const key = `${KEY_PREFIX}${table.keysByFontName.size}`;
  const sourceStyle = styles?.[fontName] ?? null;
  const fontObject = loadedFontObject(page, fontName);
  const match = matchDocumentFont({ internalName: fontName, style: sourceStyle, fontObject });
  table.entries[key] = {
    originalFontName: fontName,
    name: match.name,
    matchedFont: match.matchedFont,
    variant: match.variant,
    fontCandidates: match.fontCandidates,
    sourceStyle,
    fontObjectSummary: summarize(fontObject),
  };
  table.keysByFontName.set(fontName, key);
  return key;
}

function addPreloadSpan(family) {
  const box = document.getElementById("font-preload");
  if (!box) return;
  const span = document.createElement("span");
  span.textContent = PRELOAD_TEXT;
  span.style.fontFamily = family;
  box.appendChild(span);
}

/**
 * Starts loading the registry face of every entry not yet fetched (without
 * waiting) and puts one hidden "preload" span in that family into
 * `#font-preload`. A failed load is logged and the regular face assumed.
 */
export function preloadTableFonts(table) {
  for (const [key, entry] of Object.entries(table.entries)) {
    if (table.preloaded.has(key)) continue;
    table.preloaded.add(key);
    Promise.resolve()
      .then(() => loadFontFace(entry.matchedFont, entry.variant))
      .catch((error) => {
        console.warn(`Font preload failed for ${entry.matchedFont} ${entry.variant}:`, error);
        return `${entry.matchedFont}-regular`;
      })
      .then(addPreloadSpan);
  }
}
