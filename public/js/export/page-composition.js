// The drawing of the editor's elements onto the output pages and of the
// document-level additions (page numbers, links, comments, recognised
// text, crop boxes). Each kind is drawn by its module under compose/, all
// placed against the page's visible box as the editor shows it. Redaction
// boxes are not drawn here; the redaction engine removes their content.

import { elementMaps, recordsOnPage } from "../elements/element-maps.js";
import { DRAWN_PAGE_KINDS } from "../elements/kinds.js";
import { registerElementTool, registeredToolPart } from "../elements/node-builders.js";
import { ExportRefusal } from "./engine-seams.js";
import { pageBoxByOriginal } from "../render/page-lookup.js";
import { blocksClearOfAreas, coveredAreasOfPage } from "./recognised-text-cover.js";
import { exportFontsOf } from "./compose/export-fonts.js";
import { drawFormFields } from "./compose/form-fields.js";
import { addComments, addLinks } from "./compose/page-annotations.js";
import { applyCropMargins, cropsAnything, placementOfPage, visibleBoxOfPage } from "./compose/page-geometry.js";
import { drawPageNumbers, drawRecognisedText, drawWatermark } from "./compose/page-texts.js";
import { drawPictures } from "./compose/pictures.js";
import { drawShapes } from "./compose/shapes.js";
import { drawMarkup, drawStrokes } from "./compose/strokes.js";
import { drawTables } from "./compose/tables.js";
import { drawTextBoxes } from "./compose/text-boxes.js";
import { normalizeRotation } from "../render/rotation.js";
import { pdfLib } from "./document-access.js";
import { buildPendingPiiAnnotationTextOverrides } from "./text-removals.js";
import { pageNumberSettings, watermarkSettings } from "../state/page-settings.js";
import { getCurrentZoom } from "../state/view-state.js";

// The export drawers of the kinds drawn on the output pages, registered as
// each kind's `drawOnPage(records, context)`; the drawing order and the
// words of a refusal come from the kind table.
const DRAWERS = Object.freeze({
  annotations: drawTextBoxes,
  inputBoxes: drawFormFields,
  signatures: (records, context) => drawPictures(records, [], context),
  images: (records, context) => drawPictures([], records, context),
  highlights: drawMarkup,
  drawings: drawStrokes,
  shapes: drawShapes,
  tables: drawTables,
});
for (const [mapName, drawOnPage] of Object.entries(DRAWERS)) registerElementTool(mapName, { drawOnPage });

// What one export shares between its pages: the fonts, the pictures and
// the radio groups, each embedded or created once.
const exportState = new WeakMap();
function stateOf(pdfDoc) {
  if (!exportState.has(pdfDoc)) {
    exportState.set(pdfDoc, { fonts: exportFontsOf(pdfDoc), pictures: new Map(), radioGroups: new Map() });
  }
  return exportState.get(pdfDoc);
}

const hasRecords = (name, original) => recordsOnPage(name, original).length > 0;

/**
 * The words for the kinds of `kinds` ([map name, words], in drawing order)
 * with records on `original` but no registered export drawer: a kind the
 * export cannot draw refuses the export instead of being dropped.
 */
export function undrawnKindsOnPage(original, kinds = DRAWN_PAGE_KINDS) {
  return kinds
    .filter(([name]) => !registeredToolPart(name, "drawOnPage") && hasRecords(name, original))
    .map(([, words]) => words);
}

/** True when original page `original` carries records that the page composition would draw. */
export function pageHasElements(original) {
  return DRAWN_PAGE_KINDS.some(([name]) => hasRecords(name, original));
}

const zoomOf = () => (Number(getCurrentZoom()) > 0 ? Number(getCurrentZoom()) : 1);

function pageContext(job) {
  const { pdfDoc, page, outputPage, pageBox, totalRotation, ensureUniqueFieldName } = job;
  const zoom = zoomOf();
  const placed = pageBox ? placementOfPage(page, pageBox, totalRotation, zoom) : null;
  if (!placed) return null;
  return {
    pdfDoc,
    page,
    PDFLib: pdfLib(),
    placement: placed.placement,
    baseWidth: placed.base.width,
    baseHeight: placed.base.height,
    pageBox,
    zoom,
    outputPage,
    ensureUniqueFieldName,
    log: console,
    overrides: buildPendingPiiAnnotationTextOverrides(),
    ...stateOf(pdfDoc),
  };
}

/**
 * Draws the elements of one output page. `job` holds {pdfDoc, page,
 * outputPage (1-based), originalPage, pageBox, totalRotation,
 * ensureUniqueFieldName}. Rejects with an ExportRefusal for a kind
 * that cannot be drawn and when the page carries elements (or the
 * watermark) but has no shown page to place them from; rejects with the
 * failure of a text box, markup, drawing or shape (such a failure stops
 * the export; form fields, pictures, tables and the watermark log theirs
 * and go on).
 */
export async function composeOutputPage(job) {
  const { outputPage, originalPage } = job;
  const watermark = watermarkSettings;
  const wantsWatermark = Boolean(watermark?.enabled && watermark.text);
  if (!pageHasElements(originalPage) && !wantsWatermark) return;
  const undrawn = undrawnKindsOnPage(originalPage);
  if (undrawn.length > 0) {
    throw new ExportRefusal(
      `Page ${outputPage} cannot be exported: ${undrawn.join(", ")} cannot be drawn into the PDF yet.`,
    );
  }
  const context = pageContext(job);
  if (!context)
    throw new ExportRefusal(
      `Page ${outputPage} cannot be exported: its elements have no page in the editor to be placed from.`,
    );
  for (const [name] of DRAWN_PAGE_KINDS) {
    const records = recordsOnPage(name, originalPage);
    if (records.length > 0) await registeredToolPart(name, "drawOnPage")(records, context);
  }
  if (wantsWatermark) await drawWatermark(watermark, context);
}

// The context of an output page for the additions after all pages; null
// (the page skipped) when the page box or its canvas is missing.
function additionContext(pdfDoc, page, original, outputPage) {
  const pageBox = pageBoxByOriginal(original);
  const rotation = normalizeRotation(page.getRotation().angle);
  const placed = pageBox ? placementOfPage(page, pageBox, rotation, zoomOf()) : null;
  if (!placed) return null;
  return {
    pdfDoc,
    page,
    PDFLib: pdfLib(),
    placement: placed.placement,
    base: placed.base,
    rotation,
    outputPage,
    log: console,
    fonts: stateOf(pdfDoc).fonts,
  };
}

async function addPageAdditions(context, original, log) {
  addLinks(recordsOnPage("linkAnnotations", original), context);
  addComments(recordsOnPage("comments", original), context);
  try {
    const recognised = recordsOnPage("ocrTextBlocks", original);
    const blocks = recognised.length > 0 ? blocksClearOfAreas(recognised, coveredAreasOfPage(original)) : [];
    if (blocks.length > 0) await drawRecognisedText(blocks, context);
  } catch (error) {
    if (error instanceof ExportRefusal) throw error;
    log.error(`The recognised text of page ${context.outputPage} could not be added.`, error);
  }
  const margins = elementMaps.cropSettings.get(original);
  if (cropsAnything(margins)) {
    try {
      applyCropMargins(context.page, margins, context.base, context.rotation);
    } catch (error) {
      log.error(`The crop of page ${context.outputPage} could not be set.`, error);
    }
  }
}

/**
 * Adds the document-level content after all pages of `pdfDoc`: page
 * numbers, then for each page in `order` (original page numbers in output
 * order) its links, comments, recognised text and crop box. Pages whose
 * page box is missing get none of the latter. Rejects when a text cannot
 * be drawn (page numbers, recognised text no font has the characters of).
 */
export async function addDocumentLevelContent({ order, pdfDoc, root: _window = null }) {
  // `root` (the window) is still passed by callers not yet moved off it; nothing reads it.
  const PDFLib = pdfLib();
  const pages = pdfDoc.getPages();
  const log = console;
  const settings = pageNumberSettings;
  if (settings?.enabled)
    await drawPageNumbers(pages, settings, { PDFLib, fonts: stateOf(pdfDoc).fonts, visibleBoxOf: visibleBoxOfPage });
  for (const [index, original] of order.entries()) {
    const context = additionContext(pdfDoc, pages[index], original, index + 1);
    if (!context) continue;
    await addPageAdditions(context, original, log);
  }
}
