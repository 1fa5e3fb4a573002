// Texts the export adds on its own: the watermark across each page, the
// page numbers and the invisible recognised text of scanned pages. They
// use the standard Helvetica, or runs of the faces that have their characters.

import { ExportRefusal } from "../engine-seams.js";
import { hexToRgb01 } from "./colors.js";
import { drawInFrame, drawTextRuns, rotationAbout } from "./frames.js";
import { recognisedPageSlope, recognisedWordPlaces } from "./recognised-words.js";

// Half of an assumed cap height of 0.7 × the size: centres the watermark's letters.
const HALF_CAP_HEIGHT = 0.35;
const PAGE_NUMBER_MARGIN = 30;
const PAGE_NUMBER_GREY = 0.3;
const OCR_SIZE_SHARE = 0.9;

/**
 * Draws the watermark in the middle of the shown page, turned by minus
 * `settings.rotation` degrees as the editor's preview shows it. `context`
 * holds {page, PDFLib, placement, fonts, log, outputPage}. A failure is
 * logged and the export goes on, except text no font can draw, which
 * rejects with an ExportRefusal.
 */
export async function drawWatermark(settings, context) {
  const { page, PDFLib, placement, fonts, log, outputPage } = context;
  try {
    const text = String(settings.text);
    const size = Number(settings.fontSize) || 0;
    const font = await fonts.plainTextLayout(text);
    const width = font.widthOfTextAtSize(text, size);
    const { r, g, b } = hexToRgb01(settings.color, "#888888");
    const turn = rotationAbout(-(Number(settings.rotation) || 0), 0, 0);
    const centre = placement.frame(placement.width / 2, placement.height / 2);
    drawInFrame(page, PDFLib, [centre, turn], () =>
      drawTextRuns(page, font.runsOf(text), {
        x: -width / 2,
        y: -HALF_CAP_HEIGHT * size,
        size,
        color: PDFLib.rgb(r, g, b),
        opacity: Number(settings.opacity),
        PDFLib,
      }),
    );
  } catch (error) {
    if (error instanceof ExportRefusal) throw error;
    log.error(`The watermark of page ${outputPage} could not be drawn.`, error);
  }
}

/** The page-number text of page `number` of `total`: the first "{n}", then the first "{total}" replaced. */
export function pageNumberText(format, number, total) {
  return String(format ?? "{n}")
    .replace("{n}", () => String(number))
    .replace("{total}", () => String(total));
}

function pageNumberOrigin(position, box, width) {
  const m = PAGE_NUMBER_MARGIN;
  const left = box.x + m;
  const centre = box.x + (box.width - width) / 2;
  const right = box.x + box.width - width - m;
  const bottom = box.y + m;
  const top = box.y + box.height - m;
  switch (position) {
    case "bottom-left":
      return { x: left, y: bottom };
    case "bottom-right":
      return { x: right, y: bottom };
    case "top-center":
      return { x: centre, y: top };
    case "top-left":
      return { x: left, y: top };
    case "top-right":
      return { x: right, y: top };
    default:
      return { x: centre, y: bottom };
  }
}

/**
 * Writes the page numbers on `pages` (output order) from `settings`
 * ({format, position, fontSize}), in each page's visible box, unturned.
 * `visibleBoxOf(page)` answers that box. Rejects when a text cannot be drawn.
 */
export async function drawPageNumbers(pages, settings, { PDFLib, fonts, visibleBoxOf }) {
  const size = Number(settings.fontSize) || 0;
  const grey = PDFLib.rgb(PAGE_NUMBER_GREY, PAGE_NUMBER_GREY, PAGE_NUMBER_GREY);
  for (const [index, page] of pages.entries()) {
    const text = pageNumberText(settings.format, index + 1, pages.length);
    const font = await fonts.plainTextLayout(text);
    const origin = pageNumberOrigin(settings.position, visibleBoxOf(page), font.widthOfTextAtSize(text, size));
    drawTextRuns(page, font.runsOf(text), { ...origin, size, color: grey, PDFLib });
  }
}

function blockBounds(block) {
  const bounds = block?.bounds;
  const values = Array.isArray(bounds) ? bounds : [bounds?.x, bounds?.y, bounds?.width, bounds?.height];
  return values.length === 4 && values.every(Number.isFinite) ? values : null;
}

/**
 * How a recognised line fills its box's width: a line narrower than the
 * box is spread by character spacing (a single character is not); a line
 * wider than the box is squeezed horizontally to the box's width, so it
 * never runs into the next column. Answers {spacing, scale} (scale 1 is
 * unscaled).
 */
export function recognisedLineFit(natural, boxWidth, count) {
  if (natural > boxWidth && boxWidth > 0) return { spacing: 0, scale: boxWidth / natural };
  if (count > 1 && natural < boxWidth) return { spacing: (boxWidth - natural) / (count - 1), scale: 1 };
  return { spacing: 0, scale: 1 };
}

const PERCENT = 100;

// A word's width is fitted by a horizontal scale within these bounds.
const MIN_WORD_SCALE = 0.25;
const MAX_WORD_SCALE = 4;
const RADIANS_TO_DEGREES = 180 / Math.PI;

/**
 * Draws each word of a recognised line (recognisedWordPlaces) at its own
 * left edge on the line's baseline, turned with the line, at the line's
 * letter size, scaled horizontally to the word's length; a space closes
 * each word but the last, so that readers keep the words apart.
 */
async function drawRecognisedWords(placed, { page, PDFLib, placement, fonts }) {
  const turn = rotationAbout(-placed.angle * RADIANS_TO_DEGREES, 0, 0);
  for (const [k, word] of placed.words.entries()) {
    const text = k + 1 < placed.words.length ? `${word.text} ` : word.text;
    const font = await fonts.plainTextLayout(text);
    const natural = font.widthOfTextAtSize(word.text, placed.size);
    const fit = natural > 0 && word.width > 0 ? word.width / natural : 1;
    const scale = Math.min(MAX_WORD_SCALE, Math.max(MIN_WORD_SCALE, fit));
    drawInFrame(
      page,
      PDFLib,
      [placement.frame(word.x, word.y), turn],
      () =>
        drawTextRuns(page, font.runsOf(text), {
          x: 0,
          y: 0,
          size: placed.size,
          color: PDFLib.rgb(0, 0, 0),
          opacity: 0,
          horizontalScale: scale,
        }),
      [PDFLib.setCharacterSqueeze(scale * PERCENT)],
    );
  }
}

/**
 * Draws the recognised text `blocks` (`OcrTextBlock`, bounds 0..1 of the
 * shown page, origin top left) invisibly over their places on the shown
 * page: a block with its words ("words", each with its own bounds) word by
 * word on the line's baseline and turned with it (drawRecognisedWords);
 * one without, upright, fitted to its block's width (recognisedLineFit).
 * `context` holds {page, PDFLib, placement, fonts}. Rejects when a text
 * cannot be drawn.
 */
export async function drawRecognisedText(blocks, { page, PDFLib, placement, fonts }) {
  // The scan's tilt is the page's: every line is turned by it.
  const slope = recognisedPageSlope(blocks, placement.width, placement.height);
  for (const block of blocks) {
    const bounds = blockBounds(block);
    const text = String(block?.text ?? "");
    if (!bounds || text.trim() === "") continue;
    const placed = recognisedWordPlaces(block, placement.width, placement.height, slope);
    if (placed) {
      await drawRecognisedWords(placed, { page, PDFLib, placement, fonts });
      continue;
    }
    const [nx, ny, nw, nh] = bounds;
    const blockWidth = nw * placement.width;
    const size = Math.max(1, OCR_SIZE_SHARE * nh * placement.height);
    const font = await fonts.plainTextLayout(text);
    const natural = font.widthOfTextAtSize(text, size);
    const { spacing, scale } = recognisedLineFit(natural, blockWidth, [...text].length);
    const origin = placement.frame(nx * placement.width, (ny + nh) * placement.height);
    const state = [PDFLib.setCharacterSpacing(spacing)];
    if (scale !== 1) state.push(PDFLib.setCharacterSqueeze(scale * PERCENT));
    drawInFrame(
      page,
      PDFLib,
      [origin],
      () =>
        drawTextRuns(page, font.runsOf(text), {
          x: 0,
          y: 0,
          size,
          color: PDFLib.rgb(0, 0, 0),
          opacity: 0,
          characterSpacing: spacing,
          horizontalScale: scale,
        }),
      state,
    );
  }
}
