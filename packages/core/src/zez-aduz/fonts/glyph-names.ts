// The glyph names a simple font's /Differences or its program's own
// encoding may use that the codecs understand, each with its character from
// the Adobe Glyph List. Names the lookup does not know leave the base
// encoding's character in place.

import { Encodings } from "@pdf-lib/standard-fonts";

export const SIMPLE_GLYPH_NAME_TO_UNICODE: ReadonlyMap<string, string> = new Map([
  ["space", "\u0020"],
  ["quotedbl", "\u0022"],
  ["quotesingle", "\u0027"],
  ["quoteleft", "\u2018"],
  ["quoteright", "\u2019"],
  ["quotedblleft", "\u201C"],
  ["quotedblright", "\u201D"],
  ["quotesinglbase", "\u201A"],
  ["quotedblbase", "\u201E"],
  ["guilsinglleft", "\u2039"],
  ["guilsinglright", "\u203A"],
  ["endash", "\u2013"],
  ["emdash", "\u2014"],
  ["ellipsis", "\u2026"],
  ["bullet", "\u2022"],
  ["dagger", "\u2020"],
  ["daggerdbl", "\u2021"],
  ["trademark", "\u2122"],
  ["minus", "\u2212"],
  ["fraction", "\u2044"],
  ["fi", "\uFB01"],
  ["fl", "\uFB02"],
  ["ff", "\uFB00"],
  ["ffi", "\uFB03"],
  ["ffl", "\uFB04"],
  ["Euro", "\u20AC"],
  ["oe", "\u0153"],
  ["OE", "\u0152"],
  ["Scaron", "\u0160"],
  ["scaron", "\u0161"],
  ["Ydieresis", "\u0178"],
  ["Zcaron", "\u017D"],
  ["zcaron", "\u017E"],
  ["Lslash", "\u0141"],
  ["lslash", "\u0142"],
  ["dotlessi", "\u0131"],
  ["breve", "\u02D8"],
  ["caron", "\u02C7"],
  ["circumflex", "\u02C6"],
  ["dotaccent", "\u02D9"],
  ["hungarumlaut", "\u02DD"],
  ["ogonek", "\u02DB"],
  ["ring", "\u02DA"],
  ["tilde", "\u02DC"],
  ["copyright", "\u00A9"],
  ["registered", "\u00AE"],
  ["paragraph", "\u00B6"],
  ["section", "\u00A7"],
  ["degree", "\u00B0"],
  ["middot", "\u00B7"],
  ["periodcentered", "\u00B7"],
  ["plusminus", "\u00B1"],
  ["mu", "\u00B5"],
  ["AE", "\u00C6"],
  ["ae", "\u00E6"],
  ["Oslash", "\u00D8"],
  ["oslash", "\u00F8"],
  ["Aring", "\u00C5"],
  ["aring", "\u00E5"],
  ["Agrave", "\u00C0"],
  ["Aacute", "\u00C1"],
  ["Acircumflex", "\u00C2"],
  ["Atilde", "\u00C3"],
  ["Adieresis", "\u00C4"],
  ["Egrave", "\u00C8"],
  ["Eacute", "\u00C9"],
  ["Ecircumflex", "\u00CA"],
  ["Edieresis", "\u00CB"],
  ["Igrave", "\u00CC"],
  ["Iacute", "\u00CD"],
  ["Icircumflex", "\u00CE"],
  ["Idieresis", "\u00CF"],
  ["Ntilde", "\u00D1"],
  ["Ograve", "\u00D2"],
  ["Oacute", "\u00D3"],
  ["Ocircumflex", "\u00D4"],
  ["Otilde", "\u00D5"],
  ["Odieresis", "\u00D6"],
  ["Ugrave", "\u00D9"],
  ["Uacute", "\u00DA"],
  ["Ucircumflex", "\u00DB"],
  ["Udieresis", "\u00DC"],
  ["Yacute", "\u00DD"],
  ["agrave", "\u00E0"],
  ["aacute", "\u00E1"],
  ["acircumflex", "\u00E2"],
  ["atilde", "\u00E3"],
  ["adieresis", "\u00E4"],
  ["egrave", "\u00E8"],
  ["eacute", "\u00E9"],
  ["ecircumflex", "\u00EA"],
  ["edieresis", "\u00EB"],
  ["igrave", "\u00EC"],
  ["iacute", "\u00ED"],
  ["icircumflex", "\u00EE"],
  ["idieresis", "\u00EF"],
  ["ntilde", "\u00F1"],
  ["ograve", "\u00F2"],
  ["oacute", "\u00F3"],
  ["ocircumflex", "\u00F4"],
  ["otilde", "\u00F5"],
  ["odieresis", "\u00F6"],
  ["ugrave", "\u00F9"],
  ["uacute", "\u00FA"],
  ["ucircumflex", "\u00FB"],
  ["udieresis", "\u00FC"],
  ["yacute", "\u00FD"],
  ["ydieresis", "\u00FF"],
]);

// Every name of the WinAnsi set (germandbls, Thorn, onehalf, the ASCII
// names, ...), which the table above does not all list.
let winAnsiNames: Map<string, string> | undefined;

function winAnsiNameTable(): Map<string, string> {
  if (winAnsiNames) return winAnsiNames;
  winAnsiNames = new Map();
  for (const codePoint of Encodings.WinAnsi.supportedCodePoints) {
    const { name } = Encodings.WinAnsi.encodeUnicodeCodePoint(codePoint);
    if (!winAnsiNames.has(name)) winAnsiNames.set(name, String.fromCodePoint(codePoint));
  }
  return winAnsiNames;
}

const UNI_NAME = /^uni([0-9A-F]{4})$/u;
const U_NAME = /^u([0-9A-F]{4,6})$/u;
const MAX_CODE_POINT = 0x10ffff;
const SURROGATES = [0xd800, 0xdfff];

/**
 * The character of a glyph name, as the Adobe Glyph List reads it: the
 * table above, then the WinAnsi names, then "uniXXXX" and "uXXXX" to
 * "uXXXXXX" names; undefined for any other name.
 */
export function glyphNameToUnicode(name: string): string | undefined {
  const known = SIMPLE_GLYPH_NAME_TO_UNICODE.get(name) ?? winAnsiNameTable().get(name);
  if (known !== undefined) return known;
  const hex = UNI_NAME.exec(name)?.[1] ?? U_NAME.exec(name)?.[1];
  if (hex === undefined) return undefined;
  const codePoint = Number.parseInt(hex, 16);
  if (codePoint > MAX_CODE_POINT || (codePoint >= SURROGATES[0] && codePoint <= SURROGATES[1])) return undefined;
  return String.fromCodePoint(codePoint);
}
