// The drawing of the editor's elements onto the output pages and of the
// document-level additions (page numbers, links, comments, recognised
// text, crop boxes). Nothing is drawn in this version: every kind still
// waits for its drawing rules, so an output page that carries a record of
// such a kind stops the export instead of losing the record. Redaction
// boxes are not drawn here; the redaction engine removes their content.

import { elementMaps } from "../elements/element-maps.js";
import { ExportRefusal } from "./engine-seams.js";

/** Record kinds drawn on each output page, in drawing order, with the words the refusal uses. */
const PAGE_KINDS = Object.freeze([
  ["annotations", "text boxes"], ["inputBoxes", "form fields"], ["signatures", "signatures"],
  ["images", "images"], ["highlights", "text markup"], ["drawings", "drawings"], ["shapes", "shapes"],
  ["tables", "tables"],
]);

/** Record kinds added after all pages, by the original page they belong to. */
const DOCUMENT_KINDS = Object.freeze([
  ["linkAnnotations", "links"], ["comments", "comments"], ["ocrTextBlocks", "recognised text"],
]);

/** The kinds this version can draw; kinds join as their drawing lands. */
export const DRAWN_KINDS = Object.freeze(new Set());

const hasRecords = (name, original) => {
  const value = elementMaps[name].get(original);
  return Array.isArray(value) && value.length > 0;
};

const hasCrop = (original) => {
  const margins = elementMaps.cropSettings.get(original);
  return margins != null && ["top", "right", "bottom", "left"].some((side) => Number(margins[side]) > 0);
};

function refuse(outputPage, what) {
  return new ExportRefusal(`Page ${outputPage} cannot be exported: ${what} cannot be drawn into the PDF yet.`);
}

/** The words for the undrawn kinds with records on `original`, in drawing order. */
export function undrawnKindsOnPage(original, kinds = PAGE_KINDS) {
  return kinds.filter(([name]) => !DRAWN_KINDS.has(name) && hasRecords(name, original)).map(([, words]) => words);
}

/** True when original page `original` carries records that the page composition would draw. */
export function pageHasElements(original) {
  return PAGE_KINDS.some(([name]) => hasRecords(name, original));
}

/**
 * Draws the elements of one output page. `job` holds {pdfDoc, page,
 * outputPage (1-based), originalPage, pageBox, totalRotation,
 * ensureUniqueFieldName, root}. Throws an ExportRefusal for every record or
 * setting that cannot be drawn yet, and when the page carries elements but
 * has no page box to place them from.
 */
export function composeOutputPage(job) {
  const { outputPage, originalPage, pageBox, root = globalThis } = job;
  if (!pageBox && pageHasElements(originalPage)) {
    throw new ExportRefusal(`Page ${outputPage} cannot be exported: its elements have no page in the editor to be placed from.`);
  }
  const undrawn = undrawnKindsOnPage(originalPage);
  if (undrawn.length > 0) throw refuse(outputPage, undrawn.join(", "));
  const watermark = root.watermarkSettings;
  if (watermark?.enabled && watermark.text) throw refuse(outputPage, "the watermark");
}

/**
 * Adds the document-level content after all pages: page numbers, links,
 * comments, recognised text and crop boxes of the pages in `order`
 * (original page numbers in output order; pages left out are skipped).
 * Throws an ExportRefusal for anything that cannot be drawn yet.
 */
export function addDocumentLevelContent({ order, root = globalThis }) {
  if (root.pageNumberSettings?.enabled) throw new ExportRefusal("Page numbers cannot be drawn into the PDF yet.");
  order.forEach((original, index) => {
    const undrawn = undrawnKindsOnPage(original, DOCUMENT_KINDS);
    if (hasCrop(original)) undrawn.push("crop margins");
    if (undrawn.length > 0) throw refuse(index + 1, undrawn.join(", "));
  });
}
