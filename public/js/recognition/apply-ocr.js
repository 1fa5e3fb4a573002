// Recognition straight into a document, for automation: each selected page
// is rendered from one saved copy of the document, recognised by the
// host's service, and its lines are written into the page as invisible
// text, placed through the page's own visible box and rotation.

import { parsePageRangeIndices } from "../pages/page-ranges.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";
import { exportFontsOf } from "../export/compose/export-fonts.js";
import { visibleBoxOfPage } from "../export/compose/page-geometry.js";
import { createPagePlacement } from "../export/compose/placement.js";
import { drawRecognisedText } from "../export/compose/page-texts.js";
import { pngOfCanvas } from "./page-image.js";
import { desktopApi, isDesktopApp } from "../wiring/classic-globals.js";

const RENDER_SCALE = 2;

async function renderPageImage(pdf, pageNumber) {
  const page = await pdf.getPage(pageNumber);
  try {
    const viewport = page.getViewport({ scale: RENDER_SCALE });
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const context = canvas.getContext("2d");
    context.fillStyle = "#fff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: context, canvas, viewport }).promise;
    return { canvas, imageData: await pngOfCanvas(canvas) };
  } finally {
    page.cleanup();
  }
}

/**
 * Recognises the pages of `pdfDoc` that `config.pages` selects ("all"
 * when absent) and draws their text into them; answers the same document.
 * A copy of the document is saved and opened by the rendering library once
 * for all pages. A failure on one page is logged and the next page goes on.
 * Outside the desktop host the document comes back unchanged.
 */
export async function applyOcrToPdfDoc(pdfDoc, config = {}) {
  if (!isDesktopApp()) {
    console.warn("Text recognition runs only in the desktop program; the document is unchanged.");
    return pdfDoc;
  }
  const pages = pdfDoc.getPages();
  const indices = parsePageRangeIndices(config?.pages ?? "all", pages.length);
  if (indices.length === 0) return pdfDoc;
  // Rendered from a saved copy: pdf-lib keeps the encoded content of a page
  // it has saved, so text drawn on that page after its own save would be lost.
  const bytes = await (await pdfDoc.copy()).save();
  const pdf = await getPdfjsLib().getDocument(createPdfJsDocumentOptions({ data: bytes })).promise;
  // Lines the standard Helvetica cannot encode take the faces that have their characters.
  if (window.fontkit) pdfDoc.registerFontkit(window.fontkit);
  const fonts = exportFontsOf(pdfDoc);
  try {
    for (const index of indices) {
      try {
        const { canvas, imageData } = await renderPageImage(pdf, index + 1);
        const answer = await desktopApi().performOcr(imageData, null);
        const blocks = answer?.success === true && Array.isArray(answer.text_blocks) ? answer.text_blocks : [];
        if (blocks.length === 0) continue;
        const page = pages[index];
        const placement = createPagePlacement({
          box: visibleBoxOfPage(page),
          baseWidth: canvas.width,
          baseHeight: canvas.height,
          rotation: page.getRotation().angle,
        });
        await drawRecognisedText(blocks, { page, PDFLib: window.PDFLib, placement, fonts });
      } catch (error) {
        console.error(`Text recognition of page ${index + 1} failed; the page is left as it was.`, error);
      }
    }
  } finally {
    await pdf.destroy();
  }
  return pdfDoc;
}
