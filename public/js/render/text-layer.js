// The selectable text layer of a page box: the library's text layer over the
// page at zoom 1, with every span marked with its id, its source colour and
// its font's key in the load's font table.

import { generateId } from "../elements/ids.js";
import { registerDocumentFont } from "./font-table.js";
import { getPdfjsLib } from "./pdfjs-setup.js";

const DEFAULT_SOURCE_COLOR = "rgb(0, 0, 0)";

// The library's text item behind each span: its geometry joins spans into
// the page text the way the engines join items.
const spanItems = new WeakMap();

/** The text item of the library that `span` was built from, or null. */
export function textItemOfSpan(span) {
  return spanItems.get(span) ?? null;
}

// The library's page and text content behind each span, for reading the
// style its content stream gives the span's text.
const spanSources = new WeakMap();

/** {page, items, index} of the library behind `span` (its page, the page's text items, its index there), or null. */
export function textSourceOfSpan(span) {
  return spanSources.get(span) ?? null;
}
const COLOR_COMPONENT_MAX = 255;

function colorComponent(value) {
  const number = Number(value);
  if (!Number.isFinite(number)) return 0;
  return Math.round(number <= 1 ? number * COLOR_COMPONENT_MAX : number);
}

/**
 * The CSS colour "rgb(r, g, b)" of a text item's colour: components of 1 or
 * less are scaled by 255, larger ones rounded as they are. Items without a
 * colour (the library's text content carries none) read as black.
 */
export function sourceColorOf(item) {
  const color = item?.color;
  if (!Array.isArray(color) && !ArrayBuffer.isView(color)) return DEFAULT_SOURCE_COLOR;
  const components = /** @type {ArrayLike<number>} */ (color);
  if (components.length < 3) return DEFAULT_SOURCE_COLOR;
  const [r, g, b] = Array.from(components).slice(0, 3).map(colorComponent);
  return `rgb(${r}, ${g}, ${b})`;
}

/**
 * Builds the text layer of `page` from its `textContent` into `container`
 * over `viewport` (the page at zoom 1). Registers every new font of its
 * items in `fontTable`. Marks the container `data-ready` "true" when built.
 * Answers the text layer's spans. Rejects when the library fails.
 */
export async function buildTextLayer(page, textContent, viewport, container, fontTable) {
  const items = textContent.items.filter((item) => item.str !== undefined);
  for (const item of items) registerDocumentFont(fontTable, item.fontName, textContent.styles, page);

  const { TextLayer } = getPdfjsLib();
  const textLayer = new TextLayer({ textContentSource: textContent, container, viewport });
  await textLayer.render();
  const spans = textLayer.textDivs;
  spans.forEach((span, index) => {
    const item = items[index];
    if (item) {
      spanItems.set(span, item);
      spanSources.set(span, { page, items, index });
    }
    span.setAttribute("data-span-id", generateId());
    span.setAttribute("data-source-color", sourceColorOf(item));
    span.setAttribute("data-font-id", registerDocumentFont(fontTable, item?.fontName, textContent.styles, page));
  });
  container.dataset.ready = "true";
  return spans;
}
