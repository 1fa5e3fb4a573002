// The compressed copy must show the baseline's pages: as many, in the same
// order, each of the same size and turn, with the same text on the first
// and the last page. A copy that does not is never saved in place of the
// document.

import { PageBoundError, openBoundedDocument } from "../render/bounded-document.js";
import { PAGE_WORK_TIMEOUT_MS } from "../render/page-limit.js";
import { getPdfjsLib } from "../render/pdfjs-setup.js";
import { currentWorkSignal } from "../render/work-cancel.js";

const SIZE_TOLERANCE = 0.01;

// Each document on a worker of its own (given a copy of the bytes, so the
// export keeps them), under the page bound and the overlay's Cancel.
async function openBytes(lib, bytes) {
  return openBoundedDocument(bytes, { lib, signal: currentWorkSignal() });
}

// A page's text within the page bound; its failure names the page.
const boundedText = (doc, number, which) =>
  doc.onPage(number, pageText, { action: `give its text in ${which}`, outcome: "the comparison was stopped" });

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
      const left = await base.pdf.getPage(number);
      let right;
      try {
        right = await copy.pdf.getPage(number);
      } catch (error) {
        return `page ${number} of the compressed copy cannot be read (${error?.message ?? error})`;
      }
      if (!sameShape(left, right))
        return `page ${number} of the compressed copy differs in size or turn from the document's`;
      if (number !== 1 && number !== count) continue;
      try {
        const baseText = await boundedText(base, number, "the document");
        if (baseText !== (await boundedText(copy, number, "the compressed copy")))
          return `the text of page ${number} of the compressed copy differs from the document's`;
      } catch (error) {
        // A page past the bound cannot be compared: the copy is not used.
        if (error instanceof PageBoundError)
          return `page ${number} took longer than ${Math.round(PAGE_WORK_TIMEOUT_MS / 1000)} s to give its text for the comparison`;
        throw error;
      }
    }
    return null;
  } finally {
    base?.close();
    copy?.close();
  }
}
