// The renderer's view of a document's text: every pdf.js text item, in page
// order, placed in one synthetic document text.

import type { TextContent, TextItem } from "pdfjs-dist/types/src/display/api";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import {
  directionFromTransform, fontSizeFromTransform, needsSyntheticSpace, type SourceTextItem,
} from "./page-text";

function isTextItem(item: TextContent["items"][number]): item is TextItem {
  return typeof (item as Partial<TextItem>).str === "string";
}

function toSourceItem(item: TextItem, page: number, start: number, styles: TextContent["styles"]): SourceTextItem {
  const transform = Array.isArray(item.transform) ? item.transform.map(Number) : undefined;
  const direction = directionFromTransform(transform);
  const x = transform?.[4] ?? 0;
  const y = transform?.[5] ?? 0;
  const width = Number.isFinite(item.width) ? item.width : 0;
  const fontFamily = styles[item.fontName]?.fontFamily;
  return {
    page,
    text: item.str,
    start,
    end: start + item.str.length,
    ...(fontFamily ? { fontFamily } : {}),
    ...(item.fontName ? { fontName: item.fontName } : {}),
    x,
    y,
    width,
    fontSize: fontSizeFromTransform(transform, item.height),
    directionX: direction.x,
    directionY: direction.y,
    endX: x + direction.x * width,
    endY: y + direction.y * width,
  };
}

/**
 * All text items of the document with non-empty text, in page order and
 * pdf.js order, with their offsets in the synthetic document text (one
 * space counted where `needsSyntheticSpace` asks for one). One pdf.js
 * document is opened through `opener` and destroyed at the end, also when
 * reading fails; pdf.js errors reach the caller.
 */
export async function collectSourceTextItems(pdfBytes: Uint8Array, opener: PdfJsDocumentOpener):
  Promise<SourceTextItem[]> {
  const task = await opener(pdfBytes);
  try {
    const document = await task.promise;
    const items: SourceTextItem[] = [];
    let offset = 0;
    for (let pageNumber = 1; pageNumber <= document.numPages; pageNumber += 1) {
      const page = await document.getPage(pageNumber);
      const content = await page.getTextContent();
      for (const raw of content.items) {
        if (!isTextItem(raw) || raw.str.length === 0) continue;
        let placed = toSourceItem(raw, pageNumber, offset, content.styles);
        const previous = items[items.length - 1];
        if (previous && needsSyntheticSpace(previous, placed)) {
          offset += 1;
          placed = { ...placed, start: offset, end: offset + placed.text.length };
        }
        items.push(placed);
        offset = placed.end;
      }
      page.cleanup();
    }
    return items;
  } finally {
    await task.destroy();
  }
}

/** The items of one page, taken from the document's list (which is in page order). */
export function sourceItemsOfPage(items: readonly SourceTextItem[], pageNumber: number): SourceTextItem[] {
  return items.filter((item) => item.page === pageNumber);
}
