// The metrics of the 14 standard fonts, reached through the base-font names
// producers give them, and the glyph name of each code under the encodings
// a simple font without /Widths may use. Each font and table is built once
// and kept for the life of the worker.

import { Encodings, type EncodingType, Font } from "@pdf-lib/standard-fonts";

type StandardFontName = Parameters<typeof Font.load>[0];

/** Base-font names measured with one of the standard fonts. */
export const STANDARD_FONT_ALIASES: ReadonlyMap<string, StandardFontName> = new Map<string, StandardFontName>([
  ["Helvetica", "Helvetica"],
  ["Arial", "Helvetica"],
  ["ArialMT", "Helvetica"],
  ["Helvetica-Bold", "Helvetica-Bold"],
  ["Arial,Bold", "Helvetica-Bold"],
  ["Arial-BoldMT", "Helvetica-Bold"],
  ["Helvetica-Oblique", "Helvetica-Oblique"],
  ["Helvetica-BoldOblique", "Helvetica-BoldOblique"],
  ["Times-Roman", "Times-Roman"],
  ["TimesNewRoman", "Times-Roman"],
  ["TimesNewRomanPSMT", "Times-Roman"],
  ["Times-Bold", "Times-Bold"],
  ["Times-Italic", "Times-Italic"],
  ["Times-BoldItalic", "Times-BoldItalic"],
  ["Courier", "Courier"],
  ["CourierNew", "Courier"],
  ["CourierNewPSMT", "Courier"],
  ["Courier-Bold", "Courier-Bold"],
  ["Courier-Oblique", "Courier-Oblique"],
  ["Courier-BoldOblique", "Courier-BoldOblique"],
  ["Symbol", "Symbol"],
  ["ZapfDingbats", "ZapfDingbats"],
]);

// A subset font's name starts with six capital letters and a plus sign.
const SUBSET_PREFIX = /^[A-Z]{6}\+/u;
const CODE_COUNT = 256;
const FIRST_ASCII_NAME_CODE = 32;
const LAST_ASCII_NAME_CODE = 126;
const APOSTROPHE_CODE = 39;
const GRAVE_CODE = 96;

const loadedFonts = new Map<StandardFontName, Font>();
const encodingTables = new Map<string, readonly (string | undefined)[]>();

/** The standard font a base-font name stands for (subset prefix removed); undefined when none. */
export function resolveStandardFontAlias(baseFont: string | undefined): StandardFontName | undefined {
  if (baseFont === undefined) return undefined;
  return STANDARD_FONT_ALIASES.get(baseFont.replace(SUBSET_PREFIX, ""));
}

export function loadStandardFont(name: StandardFontName): Font {
  let font = loadedFonts.get(name);
  if (!font) {
    font = Font.load(name);
    loadedFonts.set(name, font);
  }
  return font;
}

function codeNamesOf(encoding: EncodingType): (string | undefined)[] {
  const names = new Array<string | undefined>(CODE_COUNT).fill(undefined);
  for (const codePoint of encoding.supportedCodePoints) {
    const { code, name } = encoding.encodeUnicodeCodePoint(codePoint);
    if (code >= 0 && code < CODE_COUNT && names[code] === undefined) names[code] = name;
  }
  return names;
}

function buildBaseTable(key: string): (string | undefined)[] {
  if (key === "Symbol") return codeNamesOf(Encodings.Symbol);
  if (key === "ZapfDingbats") return codeNamesOf(Encodings.ZapfDingbats);
  const winAnsi = codeNamesOf(Encodings.WinAnsi);
  if (key === "WinAnsiEncoding") return winAnsi;
  // Other bases are trusted for printable ASCII only, where the standard
  // encodings agree except for the two quotes (StandardEncoding's curly ones).
  const names = new Array<string | undefined>(CODE_COUNT).fill(undefined);
  for (let code = FIRST_ASCII_NAME_CODE; code <= LAST_ASCII_NAME_CODE; code += 1) names[code] = winAnsi[code];
  if (key !== "MacRomanEncoding") {
    names[APOSTROPHE_CODE] = "quoteright";
    names[GRAVE_CODE] = "quoteleft";
  }
  return names;
}

/**
 * The glyph name of every code before /Differences: Symbol and ZapfDingbats
 * without a base encoding use their built-in encodings, WinAnsiEncoding its
 * whole table, any other base the printable ASCII names (with curly quotes
 * at 39 and 96 unless the base is MacRomanEncoding). Callers copy before
 * changing it.
 */
export function standardBaseGlyphNames(
  font: StandardFontName,
  baseEncoding: string | undefined,
): readonly (string | undefined)[] {
  const builtIn = baseEncoding === undefined && (font === "Symbol" || font === "ZapfDingbats");
  const key = builtIn
    ? font
    : baseEncoding === "WinAnsiEncoding" || baseEncoding === "MacRomanEncoding"
      ? baseEncoding
      : "other";
  let table = encodingTables.get(key);
  if (!table) {
    table = buildBaseTable(key);
    encodingTables.set(key, table);
  }
  return table;
}
