// Glyph widths of the standard Latin Type1 fonts, which a file may name
// without /Widths (ISO 32000-1 9.6.2.2): viewers then take the widths from
// the fonts' published metrics, and so do the codecs.

import { Encodings, Font } from "@pdf-lib/standard-fonts";

// Symbol and ZapfDingbats have encodings of their own and are left out.
const LATIN_STANDARD_FONTS: ReadonlySet<string> = new Set([
  "Courier",
  "Courier-Bold",
  "Courier-Oblique",
  "Courier-BoldOblique",
  "Helvetica",
  "Helvetica-Bold",
  "Helvetica-Oblique",
  "Helvetica-BoldOblique",
  "Times-Roman",
  "Times-Bold",
  "Times-Italic",
  "Times-BoldItalic",
]);

const metrics = new Map<string, Font>();

/** True when `baseFont` names one of the twelve standard Latin fonts. */
export function isLatinStandardFont(baseFont: string | undefined): baseFont is string {
  return baseFont !== undefined && LATIN_STANDARD_FONTS.has(baseFont);
}

/** The standard glyph name of a character, as WinAnsiEncoding names it; undefined outside that encoding. */
export function standardGlyphNameOf(character: string): string | undefined {
  const codePoint = character.codePointAt(0);
  if (codePoint === undefined || !Encodings.WinAnsi.canEncodeUnicodeCodePoint(codePoint)) return undefined;
  return Encodings.WinAnsi.encodeUnicodeCodePoint(codePoint).name;
}

/** The width of a glyph of a standard Latin font in thousandths of an em; undefined when the font lacks it. */
export function standardFontGlyphWidth(baseFont: string, glyphName: string): number | undefined {
  if (!isLatinStandardFont(baseFont)) return undefined;
  let font = metrics.get(baseFont);
  if (!font) {
    font = Font.load(baseFont as Parameters<typeof Font.load>[0]);
    metrics.set(baseFont, font);
  }
  const width = font.getWidthOfGlyph(glyphName);
  return typeof width === "number" ? width : undefined;
}
