// Marks placed where the font puts them. pdf-lib draws the glyphs the font
// library's shaping chose, but each at the end of the one before, so a
// mark the font moves (a Thai tone mark clear of a tall letter, a
// Devanagari sign) lands at its default place, over other ink. A
// left-to-right run whose shaping moves a glyph is drawn glyph by glyph
// here, at the pen position the advances give plus the font's offset.
// Each word goes in a span whose actual text is the word, since text
// readers would otherwise split a word at every moved mark.
// Right-to-left runs keep pdf-lib's drawing: readers take a span's actual
// text in drawing order, which would reverse their words.

const HEX_DIGITS_PER_GLYPH = 4;
const SPACE = 0x20;
const RIGHT_TO_LEFT = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u;

/**
 * The glyph placements of `text` in `font` (a pdf-lib font) when its
 * shaping offsets any glyph: the run's words and spaces in order, each
 * {text, glyphs: [{code, x, y}]} (`text` null for a space; `code` the
 * glyph's hex code in the font's subset, (x, y) its origin in ems from the
 * run's start, the pen moving by each glyph's advance as pdf-lib's own
 * drawing does). Null for a standard font, a right-to-left
 * text, a text no glyph of which is moved, and when the subset's codes or
 * the words cannot be matched to the shaped glyphs. Adds the glyphs to
 * the font's subset.
 */
export function markPlacements(font, text) {
  const embedder = font.embedder;
  const face = embedder?.font;
  if (typeof face?.layout !== "function" || !(face.unitsPerEm > 0) || RIGHT_TO_LEFT.test(text)) return null;
  const { glyphs, positions } = face.layout(text, embedder.fontFeatures);
  if (!positions.some((position) => position.xOffset !== 0 || position.yOffset !== 0)) return null;
  const hex = font.encodeText(text).toString().slice(1, -1);
  if (hex.length !== glyphs.length * HEX_DIGITS_PER_GLYPH) return null;
  const wordTexts = text.split(" ").filter((word) => word !== "");
  const parts = [];
  let words = 0;
  let current = null;
  let pen = 0;
  glyphs.forEach((glyph, index) => {
    const { xOffset, yOffset } = positions[index];
    const placed = {
      code: hex.slice(index * HEX_DIGITS_PER_GLYPH, (index + 1) * HEX_DIGITS_PER_GLYPH),
      x: (pen + xOffset) / face.unitsPerEm,
      y: yOffset / face.unitsPerEm,
    };
    pen += glyph.advanceWidth;
    if (glyph.codePoints.length === 1 && glyph.codePoints[0] === SPACE) {
      parts.push({ text: null, glyphs: [placed] });
      current = null;
      return;
    }
    if (!current) {
      current = { text: wordTexts[words] ?? null, glyphs: [] };
      words += 1;
      parts.push(current);
    }
    current.glyphs.push(placed);
  });
  return words === wordTexts.length ? parts : null;
}

function showGlyphs(PDFLib, glyphs, size, from) {
  const operators = [];
  let previous = from;
  for (const glyph of glyphs) {
    const at = { x: glyph.x * size, y: glyph.y * size };
    operators.push(
      PDFLib.moveText(at.x - previous.x, at.y - previous.y),
      PDFLib.showText(PDFLib.PDFHexString.of(glyph.code)),
    );
    previous = at;
  }
  return { operators, at: previous };
}

/**
 * Draws `placements` (see `markPlacements`) in the page's current font on
 * `page` at `size` from (x, y), turned by `angle` radians, in `color` with
 * `opacity`: each word in a span whose actual text is the word, the
 * spaces between them as they are.
 * @param {any} page
 * @param {any} PDFLib
 * @param {any} parts
 * @param {{x?: number, y?: number, size?: number, angle?: number, color?: any, opacity?: number}} options
 */
export function drawPlacements(page, PDFLib, parts, { x, y, size, angle = 0, color, opacity }) {
  const operators = [PDFLib.pushGraphicsState()];
  const state = opacity === undefined ? undefined : page.maybeEmbedGraphicsState({ opacity });
  if (state) operators.push(PDFLib.setGraphicsState(state));
  if (color) operators.push(PDFLib.setFillingColor(color));
  operators.push(
    PDFLib.beginText(),
    PDFLib.setFontAndSize(page.fontKey, size),
    PDFLib.rotateAndSkewTextRadiansAndTranslate(angle, 0, 0, x, y),
  );
  let at = { x: 0, y: 0 };
  for (const part of parts) {
    const shown = showGlyphs(PDFLib, part.glyphs, size, at);
    if (part.text === null) {
      operators.push(...shown.operators);
    } else {
      const actualText = page.doc.context.obj({ ActualText: PDFLib.PDFHexString.fromText(part.text) });
      operators.push(
        PDFLib.PDFOperator.of(PDFLib.PDFOperatorNames.BeginMarkedContentSequence, [
          PDFLib.PDFName.of("Span"),
          actualText,
        ]),
      );
      operators.push(...shown.operators, PDFLib.endMarkedContent());
    }
    at = shown.at;
  }
  operators.push(PDFLib.endText(), PDFLib.popGraphicsState());
  page.pushOperators(...operators);
}
