// The compressed copy must show the baseline's pages: as many, in the same
// order, each of the same size and turn, with the same text on the first
// and the last page. A copy that does not is never saved in place of the
// document.

import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";

const SIZE_TOLERANCE = 0.01;

// The library hands its input to its worker, which takes the buffer over:
// it gets a copy, and the export keeps its bytes.
async function openBytes(lib, bytes) {
  return lib.getDocument(createPdfJsDocumentOptions({ data: bytes.slice() })).promise;
}

const pageText = async (page) =>
  (await page.getTextContent()).items
    .map((item) => item.str ?? "")
    .join("")
    .replace(/\s+/g, "");

const sameShape = (left, right) =>
  left.rotate === right.rotate &&
  left.view.every((value, index) => Math.abs(value - right.view[index]) <= SIZE_TOLERANCE);

/**
 * Why `candidate` (a PDF's bytes) does not hold exactly the pages of
 * `baseline` (a PDF's bytes), as a clause for a sentence ("the compressed copy has 0 pages
 * where the document has 1"); null when it does.
 */
export async function compressedPagesMismatch(baseline, candidate, { lib = getPdfjsLib() } = {}) {
  let base = null;
  let copy = null;
  try {
    try {
      base = await openBytes(lib, baseline);
    } catch (error) {
      return `the document's own pages could not be read for the comparison (${error?.message ?? error})`;
    }
    try {
      copy = await openBytes(lib, candidate);
    } catch (error) {
      return `the compressed copy could not be opened (${error?.message ?? error})`;
    }
    const count = base.numPages;
    if (copy.numPages !== count)
      return `the compressed copy has ${copy.numPages} page${copy.numPages === 1 ? "" : "s"} where the document has ${count}`;
    for (let number = 1; number <= count; number += 1) {
      const left = await base.getPage(number);
      let right;
      try {
        right = await copy.getPage(number);
      } catch (error) {
        return `page ${number} of the compressed copy cannot be read (${error?.message ?? error})`;
      }
      if (!sameShape(left, right))
        return `page ${number} of the compressed copy differs in size or turn from the document's`;
      if ((number === 1 || number === count) && (await pageText(left)) !== (await pageText(right)))
        return `the text of page ${number} of the compressed copy differs from the document's`;
    }
    return null;
  } finally {
    await base?.destroy().catch(() => {});
    await copy?.destroy().catch(() => {});
  }
}
