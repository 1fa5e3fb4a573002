// The style the document itself gives a span of existing text: the face of
// the registry closest to its PDF font (by the rendering library's font
// object: its name, weight, slant, serif and fixed pitch), and the fill
// colour its content stream sets for the text (by the library's operator
// list, in which the text of the show operations comes in the same order
// as the page's text items).

import { registryFaceForPdfFont } from "../fonts/pdf-font-face.js";
import { getPdfjsLib } from "../render/pdfjs-setup.js";
import { textSourceOfSpan } from "../render/text-layer.js";

const FIXED_PITCH_FLAG = 1;
const SERIF_FLAG = 2;
const HEX_COLOR = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/iu;
const WHITESPACE = /\s/gu;

// Ligature glyphs and the text items' expanded letters compare alike.
const comparable = (text) =>
  String(text ?? "")
    .normalize("NFKC")
    .replace(WHITESPACE, "");

function fontObjectOf(page, fontName) {
  try {
    return page?.commonObjs?.has(fontName) ? page.commonObjs.get(fontName) : null;
  } catch {
    return null;
  }
}

/**
 * The registry face {family, variant} for the PDF font of `span`, from the
 * rendering library's font object (loaded once the page has been drawn);
 * null when the library has no font object for it.
 */
export function documentFaceOfSpan(span) {
  const source = textSourceOfSpan(span);
  const item = source?.items[source.index];
  const font = fontObjectOf(source?.page, item?.fontName);
  if (!font || typeof font.name !== "string") return null;
  return registryFaceForPdfFont({
    baseFont: font.name,
    bold: font.bold === true || font.black === true,
    italic: font.italic === true,
    flags: (font.isMonospace ? FIXED_PITCH_FLAG : 0) | (font.isSerifFont ? SERIF_FLAG : 0),
  });
}

function glyphText(glyphs) {
  let text = "";
  for (const glyph of glyphs ?? []) if (glyph && typeof glyph === "object") text += glyph.unicode ?? "";
  return comparable(text);
}

const operatorLists = new WeakMap();

// The page's shown texts in drawing order, each with the fill colour in force.
async function shownTexts(page, OPS) {
  let pending = operatorLists.get(page);
  if (!pending) {
    pending = page.getOperatorList().then(({ fnArray, argsArray }) => {
      const shows = [];
      const stack = [];
      /** @type {string | null} */
      let fill = "#000000";
      const showing = new Set([OPS.showText, OPS.showSpacedText, OPS.nextLineShowText, OPS.nextLineSetSpacingShowText]);
      fnArray.forEach((fn, index) => {
        const args = argsArray[index];
        if (fn === OPS.save) stack.push(fill);
        else if (fn === OPS.restore) fill = stack.pop() ?? fill;
        else if (fn === OPS.setFillRGBColor) fill = typeof args?.[0] === "string" ? args[0] : null;
        else if (fn === OPS.setFillColorN || fn === OPS.setFillTransparent) fill = null;
        else if (showing.has(fn)) shows.push({ text: glyphText(args?.[args.length - 1]), fill });
      });
      return shows;
    });
    operatorLists.set(page, pending);
  }
  return pending;
}

function cssColor(hex) {
  const found = HEX_COLOR.exec(hex ?? "");
  if (!found) return null;
  const [r, g, b] = found.slice(1).map((part) => Number.parseInt(part, 16));
  return `rgb(${r}, ${g}, ${b})`;
}

/**
 * The CSS colour "rgb(r, g, b)" the content stream fills character
 * `offset` of `span` with (the first by default: a link word inside a line
 * of black text has its own colour), or null when the library cannot tell
 * (no operator list, a pattern fill, or texts that do not line up).
 */
export async function streamFillColorOfSpan(span, offset = 0) {
  const source = textSourceOfSpan(span);
  const OPS = getPdfjsLib()?.OPS;
  if (!source || !OPS) return null;
  let shows;
  try {
    shows = await shownTexts(source.page, OPS);
  } catch {
    return null;
  }
  const ownText = String(source.items[source.index]?.str ?? "");
  const before =
    source.items
      .slice(0, source.index)
      .map((item) => comparable(item.str))
      .join("") + comparable(ownText.slice(0, Math.max(0, offset)));
  const own = comparable(ownText.slice(Math.max(0, offset)));
  if (own === "") return null;
  let start = 0;
  for (const show of shows) {
    if (before.length < start + show.text.length) {
      const at = before.length - start;
      // The show must draw the character's text for the two orders to agree.
      if (!own.startsWith(show.text.slice(at, at + Math.min(own.length, show.text.length - at)))) return null;
      return cssColor(show.fill);
    }
    start += show.text.length;
  }
  return null;
}
