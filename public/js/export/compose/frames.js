// Drawing inside a local frame: the page's content matrix is changed
// inside a saved graphics state, so that text and pictures are drawn
// upright at the frame's origin and every later drawing is unaffected.

import { drawPlacements, markPlacements } from "./mark-placement.js";

const DEGREES_PER_HALF_TURN = 180;

/** The matrix [a, b, c, d, e, f] of a counter-clockwise turn by `degrees` about (cx, cy). */
export function rotationAbout(degrees, cx, cy) {
  const radians = (degrees * Math.PI) / DEGREES_PER_HALF_TURN;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return [cos, sin, -sin, cos, cx - cos * cx + sin * cy, cy - sin * cx - cos * cy];
}

/**
 * Runs `draw()` (synchronous drawing on `page`) with the content matrix
 * multiplied by each matrix of `matrices` in order, then restores the
 * graphics state. `operators` are extra operators set after the matrices.
 */
export function drawInFrame(page, PDFLib, matrices, draw, operators = []) {
  const { pushGraphicsState, popGraphicsState, concatTransformationMatrix } = PDFLib;
  page.pushOperators(pushGraphicsState(), ...matrices.map((m) => concatTransformationMatrix(...m)), ...operators);
  try {
    draw();
  } finally {
    page.pushOperators(popGraphicsState());
  }
}

// The resource name each font has on each page, once it has one.
const fontNames = new WeakMap();

const RADIANS = "radians";

/** The angle in radians of a pdf-lib rotation (degrees or radians); 0 without one. */
function radiansOf(turn) {
  if (!turn) return 0;
  return turn.type === RADIANS ? turn.angle : (turn.angle * Math.PI) / DEGREES_PER_HALF_TURN;
}

/**
 * Draws `text` on `page` with `options` (those of pdf-lib's drawText,
 * `font` required; with `PDFLib`, a left-to-right run whose marks the font
 * moves is drawn glyph by glyph where the font puts them, see
 * mark-placement.js). The font becomes the page's current font first: the
 * library embeds a standard Helvetica on a page without one. The library
 * adds a new resource name at every change of font (and twice for a font
 * passed to drawText), which runs of several faces would repeat many
 * times, so a font the page has a name for is made current under that name.
 * @param {any} page
 * @param {string} text
 * @param {{font: any, PDFLib?: any, [option: string]: any}} options
 */
export function drawTextRun(page, text, { font, PDFLib, ...options }) {
  if (page.font !== font) {
    if (!fontNames.has(page)) fontNames.set(page, new Map());
    const names = fontNames.get(page);
    if (names.has(font)) {
      page.font = font;
      page.fontKey = names.get(font);
    } else {
      page.setFont(font);
      names.set(font, page.fontKey);
    }
  }
  const placements = PDFLib ? markPlacements(font, text) : null;
  if (placements) drawPlacements(page, PDFLib, placements, { ...options, angle: radiansOf(options.rotate) });
  else page.drawText(text, options);
}

/**
 * Draws the runs of one line (`runs`, [{font, text}] in visual order, as a
 * text layout's `runsOf` answers) one after the other along the baseline
 * from (x, y), each with `options` (those of pdf-lib's drawText: size,
 * colour, opacity, rotate; and `PDFLib`, see drawTextRun). A turned line advances along its turn. With a
 * `characterSpacing` (the caller sets the operator), each run advances by
 * that much more per character; with a `horizontalScale` (the caller sets
 * the operator, 1 is unscaled), by that factor of its advance. Answers the
 * line's width.
 * @param {any} page
 * @param {{text: string, font: any}[]} runs
 * @param {{x?: number, y?: number, characterSpacing?: number, horizontalScale?: number, [option: string]: any}} options
 */
export function drawTextRuns(page, runs, { x = 0, y = 0, characterSpacing = 0, horizontalScale = 1, ...options }) {
  const radians = radiansOf(options.rotate);
  let offset = 0;
  for (const run of runs) {
    if (run.text !== "") {
      drawTextRun(page, run.text, {
        ...options,
        font: run.font,
        x: x + offset * Math.cos(radians),
        y: y + offset * Math.sin(radians),
      });
    }
    offset +=
      (run.font.widthOfTextAtSize(run.text, options.size) + characterSpacing * [...run.text].length) * horizontalScale;
  }
  return offset;
}

/**
 * The ascent of `font` at `size` in points: an embedded face's own ascent,
 * else what the library reports for a standard font.
 */
export function ascentAtSize(font, size) {
  const face = font.embedder?.font;
  if (face?.unitsPerEm > 0 && Number.isFinite(face.ascent)) return (face.ascent / face.unitsPerEm) * size;
  return font.heightAtSize(size, { descender: false });
}
