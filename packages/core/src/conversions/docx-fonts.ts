// Fonts, weights and highlight colours of the Word export: pdf.js font
// names read as Word fonts, bold and italic, and annotation colours as
// Word's highlight names.

export const DEFAULT_FONT = "Calibri";

/** Font names (subset prefix dropped) that map to a Word font of another name. */
export const FONT_FAMILY_MAP: Readonly<Record<string, string>> = Object.freeze({
  TimesNewRomanPSMT: "Times New Roman",
  "TimesNewRomanPS-BoldMT": "Times New Roman",
  "TimesNewRomanPS-ItalicMT": "Times New Roman",
  "TimesNewRomanPS-BoldItalicMT": "Times New Roman",
  ArialMT: "Arial",
  "Arial-BoldMT": "Arial",
  Helvetica: "Helvetica",
});

export interface FontStyle {
  weight: "normal" | "bold";
  style: "normal" | "italic";
}

function isUnknown(name: string | null | undefined): boolean {
  return !name || name === "unknown";
}

/** Bold and italic from the font name's wording. */
export function parseFontStyle(fontName: string | null | undefined): FontStyle {
  if (isUnknown(fontName)) return { weight: "normal", style: "normal" };
  const name = fontName!.toLowerCase();
  const bold = name.includes("bold") || name.includes("bd") || name.includes("demi");
  const italic = name.includes("italic") || name.includes("it") || name.includes("oblique");
  return { weight: bold ? "bold" : "normal", style: italic ? "italic" : "normal" };
}

/** The Word font for a font name, or null when the name is unknown. */
export function normalizeFontFamily(fontName: string | null | undefined): string | null {
  if (isUnknown(fontName)) return null;
  const name = fontName!.slice(fontName!.lastIndexOf("+") + 1);
  if (Object.prototype.hasOwnProperty.call(FONT_FAMILY_MAP, name)) return FONT_FAMILY_MAP[name];
  const family = name.split("-")[0].trim();
  return family === "" ? name : family;
}

/** Word font, weight and style joined by "|": items of one key share a run style. */
export function fontKey(fontName: string | null | undefined): string {
  const { weight, style } = parseFontStyle(fontName);
  return [normalizeFontFamily(fontName) ?? DEFAULT_FONT, weight, style].join("|");
}

function colourChannels(colour: string): [number, number, number] | null {
  const text = colour.trim();
  const hex = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text);
  if (hex) return [parseInt(hex[1], 16), parseInt(hex[2], 16), parseInt(hex[3], 16)];
  if (!text.toLowerCase().includes("rgb")) return null;
  const numbers = text.match(/-?\d+(?:\.\d+)?/g);
  if (!numbers || numbers.length < 3) return null;
  return [Number(numbers[0]), Number(numbers[1]), Number(numbers[2])];
}

/** Word's highlight name nearest to a colour given as six hex digits or "rgb(r, g, b)". */
export function rgbToHighlight(colour: string | null | undefined): string {
  const channels = typeof colour === "string" ? colourChannels(colour) : null;
  if (!channels) return "yellow";
  const [r, g, b] = channels;
  if (r > 200 && g > 200 && b < 100) return "yellow";
  if (r > 200 && g < 100 && b < 100) return "red";
  if (r < 100 && g > 200 && b < 100) return "green";
  if (r < 100 && g < 100 && b > 200) return "blue";
  if (r > 200 && g > 150 && b < 100) return "darkYellow";
  if (r > 200 && g > 100 && b > 200) return "magenta";
  if (r < 100 && g > 150 && b > 200) return "cyan";
  if (r > 150 && g > 150 && b > 150) return "lightGray";
  if (r < 100 && g < 100 && b < 100) return "darkGray";
  return "yellow";
}

// Characters XML 1.0 does not allow in a document: C0 controls other than
// tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF.
/* eslint-disable no-control-regex */
const XML_FORBIDDEN =
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
/* eslint-enable no-control-regex */

/** `text` without the characters an XML document cannot hold. */
export function dropXmlForbidden(text: string): string {
  return text.replace(XML_FORBIDDEN, "");
}
