// Images the rendering library leaves out when it draws a page: those with
// more pixels than it decodes. An output made from the library's drawing
// (page images, the Word document, extracted images) would show blank
// where such an image is, so it refuses with a sentence instead.

import { MAX_IMAGE_PIXELS } from "../render/pdfjs-setup.js";

// Form XObjects nest; deeper ones are not looked into (the library stops too).
const MAX_FORM_DEPTH = 12;

const megapixels = (pixels) => String(Math.round(pixels / 100_000) / 10);

// The first image of more than MAX_IMAGE_PIXELS that `resources` paints,
// directly or through its form XObjects, as {width, height}; else null.
function oversizedImageIn(resources, PDFLib, seen, depth) {
  const { PDFDict, PDFName, PDFNumber, PDFStream } = PDFLib;
  const xobjects = resources?.lookupMaybe?.(PDFName.of("XObject"), PDFDict);
  if (!xobjects) return null;
  for (const [, value] of xobjects.entries()) {
    if (seen.has(value)) continue;
    seen.add(value);
    const stream = xobjects.context.lookup(value);
    if (!(stream instanceof PDFStream)) continue;
    const { dict } = stream;
    const subtype = dict.lookupMaybe(PDFName.of("Subtype"), PDFName)?.asString();
    if (subtype === "/Image") {
      const width = dict.lookupMaybe(PDFName.of("Width"), PDFNumber)?.asNumber() ?? 0;
      const height = dict.lookupMaybe(PDFName.of("Height"), PDFNumber)?.asNumber() ?? 0;
      if (width * height > MAX_IMAGE_PIXELS) return { width, height };
    } else if (subtype === "/Form" && depth < MAX_FORM_DEPTH) {
      const found = oversizedImageIn(dict.lookupMaybe(PDFName.of("Resources"), PDFDict), PDFLib, seen, depth + 1);
      if (found) return found;
    }
  }
  return null;
}

/**
 * The refusal for `output` (such as "JPG images") when a page of `pdfDoc`
 * (a pdf-lib document) paints an image that the rendering library would
 * leave out, naming the page and the image's size; null when every image
 * can be drawn. `pageNumbers` (1-based) limits the look to those pages.
 */
export function undrawableImageRefusal(pdfDoc, output, { PDFLib = globalThis.PDFLib, pageNumbers = null } = {}) {
  if (!pdfDoc || !PDFLib) return null;
  const pages = pdfDoc.getPages();
  const wanted = pageNumbers ?? pages.map((_, index) => index + 1);
  for (const number of wanted) {
    const page = pages[number - 1];
    if (!page) continue;
    const resources = page.node.Resources?.();
    const found = oversizedImageIn(resources, PDFLib, new Set(), 0);
    if (found) {
      return (
        `Page ${number} holds an image of ${found.width} x ${found.height} pixels (${megapixels(found.width * found.height)} megapixels), ` +
        `more than the ${megapixels(MAX_IMAGE_PIXELS)} megapixels this program can draw, so it cannot be saved as ${output}.`
      );
    }
  }
  return null;
}
