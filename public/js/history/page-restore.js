// Bringing deleted pages back for undo and redo: a page box and a
// thumbnail for each page a snapshot has and the view lacks, built from a
// fresh copy of the document bytes and put at their place in the
// snapshot's order. The thumbnail pane builds the thumbnails.

import { elementMaps, ensurePageEntries } from "../elements/element-maps.js";
import { clonePdfByteArray } from "../elements/pdf-bytes.js";
import { createPreviewForPage } from "../pages/thumbnails.js";
import {
  CSS_UNITS,
  devicePixelRatio,
  pageCanvasRenderParams,
  renderPdfPageOnCanvas,
  sizeCanvasBitmap,
} from "../render/canvas-render.js";
import { isPageFailed } from "../render/failed-pages.js";
import { getLoadFontTableState } from "../render/font-table.js";
import { markRenderState } from "../render/lazy-canvas.js";
import { buildAnnotationLayer, createPageBox, setTotalScaleFactor } from "../render/page-box.js";
import { activeToolButtonId, pageModeClass } from "../render/page-build.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";
import { buildTextLayer } from "../render/text-layer.js";
import { getCurrentPdf, getDecryptedPdfData } from "../state/loaded-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { updateZoom } from "../view/apply-zoom.js";
import { hooks } from "../wiring/hooks.js";

const FULL_TURN = 360;
const COPY_DESTROY_WAIT_MS = 2000;
const delay = (ms) =>
  new Promise((resolve) => {
    setTimeout(resolve, ms);
  });

// The copy opened by the last restore. Its thumbnails render after the
// restore returns, so it is released only when the next restore opens
// its own.
let restoreCopy = null;

const normalizeAngle = (degrees) => ((Math.round(degrees) % FULL_TURN) + FULL_TURN) % FULL_TURN;
const originalOf = (node) => Number.parseInt(node.dataset.originalPage ?? "", 10);

// Inserts `node` before the first of `siblings` that comes later in
// `rank`; else at the end of `parent`.
function insertInOrder(parent, node, siblings, rank) {
  const own = rank.get(originalOf(node));
  const later = siblings.find((other) => rank.get(originalOf(other)) > own);
  parent.insertBefore(node, later ?? null);
}

function totalRotation(page, originalPage) {
  return normalizeAngle(page.rotate + (elementMaps.pageRotations.get(originalPage) ?? 0));
}

async function buildRestoredPageBox(pdf, page, originalPage) {
  const rotation = totalRotation(page, originalPage);
  const cssViewport = page.getViewport({ scale: CSS_UNITS, rotation });
  const bitmapViewport = page.getViewport({ scale: CSS_UNITS * devicePixelRatio(), rotation });
  const parts = createPageBox({
    pageNumber: originalPage,
    cssViewport,
    modeClass: pageModeClass(activeToolButtonId()),
    scaleFactor: CSS_UNITS,
  });
  parts.box.style.maxWidth = "none";
  for (const layer of [parts.textLayer, parts.annotationLayer]) layer.dataset.mainRotation = "0";
  parts.box.append(parts.wrapper, parts.textLayer, parts.annotationLayer);
  // A page the library could not read at load comes back as it was shown:
  // failed, without asking the library again.
  if (isPageFailed(originalPage)) {
    parts.canvas.width = 1;
    parts.canvas.height = 1;
    markRenderState(parts.box, "error");
    return { box: parts.box, rotation };
  }
  sizeCanvasBitmap(parts.canvas, bitmapViewport);
  await renderPdfPageOnCanvas(page, parts.canvas, pageCanvasRenderParams(bitmapViewport));
  await buildTextLayer(page, await page.getTextContent(), cssViewport, parts.textLayer, getLoadFontTableState());
  const storage = getCurrentPdf()?.annotationStorage ?? pdf.annotationStorage;
  await buildAnnotationLayer(
    page,
    await page.getAnnotations({ intent: "display" }),
    cssViewport,
    parts.annotationLayer,
    storage,
  );
  return { box: parts.box, rotation };
}

/**
 * Re-creates the page boxes and thumbnails (through the pane's
 * `createPreviewForPage`) of `originalPageNumbers` from a copy of the
 * document bytes, each placed by its position in `targetOrder`. Pages beyond the bytes' page count (blank pages inserted
 * after the load) are skipped. Without document bytes nothing happens.
 * Rejects when the library cannot open the bytes.
 */
export async function restoreDeletedPages(originalPageNumbers, targetOrder) {
  const bytes = clonePdfByteArray(getDecryptedPdfData());
  const container = document.getElementById("pdf-container");
  if (!bytes || !container || originalPageNumbers.length === 0) return;
  // The library refuses to open a document while one is still being
  // destroyed. A copy whose worker was replaced (it had stalled) never
  // finishes being destroyed, so the wait is bounded.
  if (restoreCopy) await Promise.race([restoreCopy.destroy().catch(() => {}), delay(COPY_DESTROY_WAIT_MS)]);
  restoreCopy = null;
  const pdf = await getPdfjsLib().getDocument(createPdfJsDocumentOptions({ data: bytes })).promise;
  restoreCopy = pdf;
  const rank = new Map(targetOrder.map((original, index) => [original, index]));
  for (const originalPage of originalPageNumbers) {
    if (originalPage > pdf.numPages) continue;
    const page = await pdf.getPage(originalPage);
    const { box, rotation } = await buildRestoredPageBox(pdf, page, originalPage);
    insertInOrder(container, box, [...container.querySelectorAll(".page")], rank);
    requestAnimationFrame(() => setTotalScaleFactor(box, page, rotation));
    ensurePageEntries(originalPage);
    hooks.attachPageToolHandlers(box, originalPage);
    hooks.syncEditedTextMasksForPage(box);
    createPreviewForPage(pdf, originalPage, targetOrder);
  }
  if (Math.abs(getCurrentZoom() - 1) > Number.EPSILON) updateZoom(false);
}
