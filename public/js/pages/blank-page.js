// Inserting a blank page at the end of the document. The page box shows a
// white canvas at once; the page is added to the pdf-lib document and the
// saved bytes become the loaded bytes in the background, so that later
// appends and reloads keep it. That background save is awaited before any
// later operation that reloads the document.

import { getDecryptedPdfData, getPdfDoc, setDecryptedPdfDataValue, setPdfDoc } from "../state/loaded-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { updateZoom } from "../view/apply-zoom.js";
import { observePageVisibility, scrollToPage } from "../view/current-page.js";
import { hooks } from "../wiring/hooks.js";
import { markDocumentChanged } from "../elements/editor-state.js";
import { ensurePageEntries } from "../elements/element-maps.js";
import { devicePixelRatio, CSS_UNITS } from "../render/canvas-render.js";
import { markRenderState } from "../render/lazy-canvas.js";
import { createPageBox, setCssSize } from "../render/page-box.js";
import { activeToolButtonId, pageModeClass } from "../render/page-build.js";
import { allPageBoxes } from "../render/page-lookup.js";
import { OriginalPageCounter } from "./page-numbers.js";
import { fillWhite } from "./page-rerender.js";
import { addPageButton, paneNode, syncPreviewItems } from "./pane-state.js";
import { setActiveThumbnail } from "./selection.js";
import { drawBlankThumbnail } from "./thumbnail-render.js";
import { createPreviewItem } from "./thumbnails.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../wiring/user-words.js";

/** A4 in points: the size of a blank page when the document has no first page. */
export const DEFAULT_BLANK_PAGE_SIZE = Object.freeze([595.276, 841.89]);
const OVERLAY_TITLE = "Adding Page";
const OVERLAY_MESSAGE = "Creating new blank page...";
const ERROR_PREFIX = "Error adding blank page: ";
const ZOOM_TOLERANCE = 1e-9;

const counter = { value: new OriginalPageCounter() };
// The pdf-lib document whose page i is original page i (the loaded bytes'
// document, or one this module rebuilt from them); an export replaces
// `pdfDoc` by its output, which must never become the loaded bytes.
let documentOfLoadedBytes = null;
let pendingSave = Promise.resolve();

/** Starts numbering for a freshly loaded document of `pageCount` pages held by `pdfLibDoc`. */
export function resetOriginalPageNumbers(pageCount, pdfLibDoc) {
  counter.value = new OriginalPageCounter(pageCount);
  documentOfLoadedBytes = pdfLibDoc ?? null;
}

/** Resolves once the background save of the last inserted page has ended (never rejects). */
export function waitForPendingPageSave() {
  return pendingSave;
}

// A pdf-lib document of the loaded bytes with exactly as many pages as the
// highest original number issued, so that the next page added to it is
// the next original page.
async function documentForInsertion() {
  await pendingSave;
  const highest = counter.value.highest;
  let doc = getPdfDoc();
  if (!doc || doc !== documentOfLoadedBytes || doc.getPageCount() !== highest) {
    const bytes = getDecryptedPdfData();
    doc = bytes ? await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true }) : doc;
    if (!doc) throw new Error("No document is open");
    setPdfDoc(doc);
    documentOfLoadedBytes = doc;
  }
  counter.value.note(doc.getPageCount());
  // Pages of earlier insertions whose save did not complete: keep their numbers taken.
  while (doc.getPageCount() < counter.value.highest) doc.addPage(pageSizeOf(doc));
  return doc;
}

/** @returns {[number, number]} */
function pageSizeOf(doc) {
  if (doc.getPageCount() === 0) return [DEFAULT_BLANK_PAGE_SIZE[0], DEFAULT_BLANK_PAGE_SIZE[1]];
  const { width, height } = doc.getPage(0).getSize();
  return [width, height];
}

function blankPageBox(original, visible, [widthPoints, heightPoints]) {
  const width = widthPoints * CSS_UNITS;
  const height = heightPoints * CSS_UNITS;
  const parts = createPageBox({
    pageNumber: visible,
    cssViewport: { width, height },
    modeClass: pageModeClass(activeToolButtonId()),
    scaleFactor: CSS_UNITS,
  });
  const { box, canvas, textLayer, annotationLayer } = parts;
  box.dataset.originalPage = String(original);
  box.dataset.isBlank = "true";
  canvas.width = Math.max(1, Math.round(width * devicePixelRatio()));
  canvas.height = Math.max(1, Math.round(height * devicePixelRatio()));
  fillWhite(canvas);
  for (const layer of [textLayer, annotationLayer]) layer.dataset.mainRotation = "0";
  textLayer.dataset.ready = "true";
  setCssSize([textLayer, annotationLayer], width, height);
  box.append(parts.wrapper, textLayer, annotationLayer);
  markRenderState(box, "rendered");
  return box;
}

// The other pages' --total-scale-factor, else this page's own.
function matchTotalScaleFactor(box, widthPoints) {
  const other = allPageBoxes().find((entry) => entry !== box);
  const fromStyle = other?.style.getPropertyValue("--total-scale-factor");
  let factor = Number.parseFloat(fromStyle);
  if (!(factor > 0)) {
    const canvas = (other ?? box).querySelector("canvas");
    factor = other ? Number.parseFloat(canvas?.style.width) / widthPoints : canvas.width / widthPoints;
  }
  box.style.setProperty("--total-scale-factor", String(factor > 0 ? factor : 1));
}

function addBlankThumbnail(original, visible, size) {
  const item = createPreviewItem(original, visible);
  drawBlankThumbnail(item.querySelector("canvas"), size[0], size[1]);
  paneNode()?.insertBefore(item, addPageButton());
  syncPreviewItems();
}

function saveInBackground(doc) {
  pendingSave = doc
    .save()
    .then((bytes) => {
      if (getPdfDoc() === doc || documentOfLoadedBytes === doc) setDecryptedPdfDataValue(bytes);
    })
    .catch((error) => console.error("Saving the inserted page failed:", error));
}

function showPage(visible) {
  scrollToPage(visible);
  setActiveThumbnail(visible);
  markDocumentChanged();
  observePageVisibility();
  if (Math.abs(getCurrentZoom() - 1) > ZOOM_TOLERANCE) updateZoom(false);
  hooks.renderWatermarkPreview();
}

/**
 * Adds a blank page after the last one, of the size of the document's
 * first page (A4 without one). Its original number is one more than the
 * highest ever issued in this document. Answers the new original page number, or null when
 * the page could not be added; a failure is shown as "Error adding blank
 * page: <message>" (the number is still answered when the page was
 * already added).
 */
export async function addBlankPage() {
  const container = document.getElementById("pdf-container");
  if (!container || !getPdfDoc()) return null;
  showLoadingOverlay(OVERLAY_TITLE, OVERLAY_MESSAGE);
  let original = null;
  try {
    for (const box of allPageBoxes()) counter.value.note(Number(box.dataset.originalPage));
    const doc = await documentForInsertion();
    const size = pageSizeOf(doc);
    doc.addPage(size);
    original = counter.value.issue();
    const visible = allPageBoxes().length + 1;
    const box = blankPageBox(original, visible, size);
    container.appendChild(box);
    requestAnimationFrame(() => matchTotalScaleFactor(box, size[0]));
    ensurePageEntries(original);
    hooks.attachPageToolHandlers(box, original);
    addBlankThumbnail(original, visible, size);
    showPage(visible);
    saveInBackground(doc);
    return original;
  } catch (error) {
    console.error("Adding a blank page failed:", error);
    window.alert(`${ERROR_PREFIX}${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
    return original;
  } finally {
    hideLoadingOverlay();
  }
}
