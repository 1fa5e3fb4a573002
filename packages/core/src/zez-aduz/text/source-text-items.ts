// The renderer's view of a document's text: every pdf.js text item, in page
// order, placed in one synthetic document text.

import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { appendSourceTextItems, type SourceTextItem } from "./page-text";

/**
 * All text items of the document with non-empty text, in page order and
 * pdf.js order, with their offsets in the synthetic document text (see
 * `appendSourceTextItems`). One pdf.js document is opened through `opener`
 * and destroyed at the end, also when reading fails; pdf.js errors reach
 * the caller.
 */
export async function collectSourceTextItems(
  pdfBytes: Uint8Array,
  opener: PdfJsDocumentOpener,
): Promise<SourceTextItem[]> {
  const task = await opener(pdfBytes);
  try {
    const document = await task.promise;
    const items: SourceTextItem[] = [];
    for (let pageNumber = 1; pageNumber <= document.numPages; pageNumber += 1) {
      const page = await document.getPage(pageNumber);
      appendSourceTextItems(items, pageNumber, await page.getTextContent());
      page.cleanup();
    }
    return items;
  } finally {
    await task.destroy();
  }
}

/** The indexes [first, end) of one page's items in the document's list, which is in page order. */
export function pageItemRange(documentItems: readonly SourceTextItem[], pageNumber: number): [number, number] {
  const firstAtLeast = (page: number): number => {
    let low = 0;
    let high = documentItems.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (documentItems[middle].page < page) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  return [firstAtLeast(pageNumber), firstAtLeast(pageNumber + 1)];
}

/** The items of one page, taken from the document's list (which is in page order). */
export function sourceItemsOfPage(items: readonly SourceTextItem[], pageNumber: number): SourceTextItem[] {
  return items.slice(...pageItemRange(items, pageNumber));
}
