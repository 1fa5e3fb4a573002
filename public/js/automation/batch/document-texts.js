// The texts a run adds to a built document with pdf-lib: the watermark and
// the page numbers on the final pages, drawn through the export's fonts
// (the standard Helvetica where it has the characters, else the faces that
// have them), and the metadata with the row's values.

import { fontkitLibrary, pdfLib } from "../../export/document-access.js";
import { exportFontsOf } from "../../export/compose/export-fonts.js";
import { drawTextRuns } from "../../export/compose/frames.js";
import { pageNumberText } from "../../export/compose/page-texts.js";
import { resolvePageSpecIndices } from "../../pages/page-ranges.js";
import { substituteVariables } from "../variables.js";

const CAP_HEIGHT_SHARE = 0.7;
const PAGE_NUMBER_MARGIN = 30;
const PAGE_NUMBER_GREY = 0.3;
const DEGREES_TO_RADIANS = Math.PI / 180;

/** The colour of a six-digit hexadecimal text, each part that is not hexadecimal read as 0. */
export function hexColor01(hex) {
  const digits = String(hex ?? "").replace(/^#/, "");
  const part = (start) => {
    const value = Number.parseInt(digits.slice(start, start + 2), 16);
    return Number.isFinite(value) ? value / 255 : 0;
  };
  return { r: part(0), g: part(2), b: part(4) };
}

function fontsOf(pdfDoc) {
  const fontkit = fontkitLibrary();
  if (fontkit) pdfDoc.registerFontkit(fontkit);
  return exportFontsOf(pdfDoc, { PDFLib: pdfLib() });
}

/**
 * Draws the watermark `settings` ({enabled, text, fontSize, color,
 * rotation, opacity}) centred on every page `pages` selects, turned by
 * minus its rotation. Rejects when no font has its characters.
 */
export async function applyWatermarkToPdfDoc(pdfDoc, settings, pages) {
  if (!settings?.enabled || !settings.text) return;
  const PDFLib = pdfLib();
  const text = String(settings.text);
  const size = Number(settings.fontSize) || 48;
  const font = await fontsOf(pdfDoc).plainTextLayout(text);
  const width = font.widthOfTextAtSize(text, size);
  const height = CAP_HEIGHT_SHARE * size;
  const angle = -(Number(settings.rotation) || 0);
  const radians = angle * DEGREES_TO_RADIANS;
  const { r, g, b } = hexColor01(settings.color);
  const opacity = Number.isFinite(Number(settings.opacity)) ? Number(settings.opacity) : 0.3;
  const all = pdfDoc.getPages();
  for (const index of resolvePageSpecIndices(pages ?? "all", all.length)) {
    const page = all[index];
    const { width: W, height: H } = page.getSize();
    const x = W / 2 - (width / 2) * Math.cos(radians) + (height / 2) * Math.sin(radians);
    const y = H / 2 - (width / 2) * Math.sin(radians) - (height / 2) * Math.cos(radians);
    drawTextRuns(page, font.runsOf(text), {
      x,
      y,
      size,
      color: PDFLib.rgb(r, g, b),
      opacity,
      rotate: PDFLib.degrees(angle),
      PDFLib,
    });
  }
}

function pageNumberOrigin(position, W, H, width) {
  const m = PAGE_NUMBER_MARGIN;
  switch (position) {
    case "bottom-left":
      return { x: m, y: m };
    case "bottom-right":
      return { x: W - width - m, y: m };
    case "top-center":
      return { x: (W - width) / 2, y: H - m };
    case "top-left":
      return { x: m, y: H - m };
    case "top-right":
      return { x: W - width - m, y: H - m };
    default:
      return { x: (W - width) / 2, y: m };
  }
}

/**
 * Writes the page numbers `settings` ({enabled, format, position,
 * fontSize, startNumber}) on every page `pages` selects: page index i gets
 * i + the start number, of the document's page count. Rejects when no font
 * has the characters of a text.
 */
export async function applyPageNumbersToPdfDoc(pdfDoc, settings, pages) {
  if (!settings?.enabled) return;
  const PDFLib = pdfLib();
  const size = Number(settings.fontSize) || 12;
  const startValue = Number(settings.startNumber);
  const start = Number.isFinite(startValue) ? startValue : 1;
  const grey = PDFLib.rgb(PAGE_NUMBER_GREY, PAGE_NUMBER_GREY, PAGE_NUMBER_GREY);
  const fonts = fontsOf(pdfDoc);
  const all = pdfDoc.getPages();
  for (const index of resolvePageSpecIndices(pages ?? "all", all.length)) {
    const page = all[index];
    const text = pageNumberText(settings.format ?? "{n}", index + start, all.length);
    const font = await fonts.plainTextLayout(text);
    const { width: W, height: H } = page.getSize();
    const origin = pageNumberOrigin(settings.position, W, H, font.widthOfTextAtSize(text, size));
    drawTextRuns(page, font.runsOf(text), { ...origin, size, color: grey, PDFLib });
  }
}

/** Sets the title, author, subject and keywords of `config` with the row's values, each when not empty. */
export function applyMetadata(pdfDoc, config = {}, row = null) {
  const fill = (text) => substituteVariables(String(text ?? ""), row);
  if (config.title) pdfDoc.setTitle(fill(config.title));
  if (config.author) pdfDoc.setAuthor(fill(config.author));
  if (config.subject) pdfDoc.setSubject(fill(config.subject));
  if (config.keywords)
    pdfDoc.setKeywords(
      fill(config.keywords)
        .split(",")
        .map((word) => word.trim()),
    );
}
