// Page rotation by the user: a quarter turn of the current page or of all
// pages, stored per original page in `pageRotations` on top of the page's
// own rotation. Every rotation runs through one queue, one job at a time,
// so renders never interleave and undo can wait for the queue to drain.

import { getCurrentPdf } from "../state/loaded-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { updateZoom } from "../view/apply-zoom.js";
import { hooks } from "../wiring/hooks.js";
import { markDocumentChanged } from "../elements/editor-state.js";
import { elementMaps } from "../elements/element-maps.js";
import { allPageBoxes, isBlankPageBox, pageBoxByOriginal, pageBoxByVisible } from "../render/page-lookup.js";
import { totalRotation } from "../render/rotation.js";
import { nextQuarterTurn, normalizeRotation, swapsOrientation } from "./page-numbers.js";
import { rerenderPageWithRotation, swapBlankPageShape } from "./page-rerender.js";
import { thumbnailByOriginal } from "./pane-state.js";
import { currentPageNumber } from "./selection.js";
import { renderThumbnail } from "./thumbnail-render.js";
import { queryOrNull } from "../dom.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";

const ROTATE_ALL_TITLE = "Rotating Pages";
const ROTATE_ALL_MESSAGE = "Rotating all pages...";
const ZOOM_TOLERANCE = 1e-9;

let pageRotationQueue = Promise.resolve();

/**
 * Runs `job` after every rotation queued before it. Answers the job's
 * promise; a failing job is logged ("Error rotating page:") and does not
 * stop the next.
 */
export function enqueueRotation(job) {
  const result = pageRotationQueue.then(job);
  pageRotationQueue = result.catch((error) => console.error("Error rotating page:", error));
  return result;
}

/** A promise that settles once every rotation queued so far has run. */
export function whenPageRotationsIdle() {
  return pageRotationQueue;
}

const storedRotation = (original) => elementMaps.pageRotations.get(original) ?? 0;

function storeRotation(original, degrees) {
  if (degrees === 0) elementMaps.pageRotations.delete(original);
  else elementMaps.pageRotations.set(original, degrees);
}

function reapplyZoom() {
  if (Math.abs(getCurrentZoom() - 1) > ZOOM_TOLERANCE) updateZoom(false);
}

/**
 * Renders the thumbnail of original page `original` again at its own
 * rotation plus `rotation` (the user's). Does nothing without a thumbnail
 * or a document; a blank page's thumbnail follows its box's shape instead.
 */
export async function updatePreviewThumbnailWithRotation(original, rotation) {
  const item = thumbnailByOriginal(original);
  const pdf = getCurrentPdf();
  if (!item || !pdf || original > pdf.numPages) return;
  await renderThumbnail(pdf, original, item.querySelector("canvas"), { userRotation: rotation });
}

function reshapeBlankThumbnail(original) {
  const canvas = thumbnailByOriginal(original)?.querySelector("canvas");
  if (!canvas) return;
  [canvas.width, canvas.height] = [canvas.height, canvas.width];
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
}

async function rotateRealPage(box, original, degrees, previous) {
  const page = await getCurrentPdf().getPage(original);
  try {
    await rerenderPageWithRotation(box, totalRotation(page.rotate, degrees));
    await updatePreviewThumbnailWithRotation(original, degrees);
  } catch (error) {
    storeRotation(original, previous);
    throw error;
  }
}

// The work of setPageRotation, for callers already running in the queue.
async function applyPageRotation(originalPageNum, degrees) {
  const original = Number(originalPageNum);
  const turn = normalizeRotation(degrees);
  const previous = storedRotation(original);
  storeRotation(original, turn);
  const box = pageBoxByOriginal(original);
  if (!box) return;
  if (isBlankPageBox(box)) {
    if (swapsOrientation(previous, turn)) {
      swapBlankPageShape(box);
      reshapeBlankThumbnail(original);
    }
  } else {
    await rotateRealPage(box, original, turn, previous);
  }
  reapplyZoom();
  markDocumentChanged();
}

/**
 * Sets the user rotation of original page `originalPageNum` to `degrees`
 * (normalised to 0..359; 0 removes the entry) and shows the page and its
 * thumbnail turned. Without a page box only the map changes. A failed
 * re-render keeps the page as it was and restores the stored rotation.
 * Runs in the rotation queue; answers its promise.
 */
export function setPageRotation(originalPageNum, degrees) {
  return enqueueRotation(() => applyPageRotation(originalPageNum, degrees));
}

/** The Page menu's Rotate: the current page turns a quarter, after an undo snapshot. */
export function rotateCurrentPage() {
  return enqueueRotation(async () => {
    if (!getCurrentPdf()) return;
    const box = pageBoxByVisible(currentPageNumber());
    if (!box) return;
    const original = Number(box.dataset.originalPage);
    hooks.saveUndoState();
    await applyPageRotation(original, nextQuarterTurn(storedRotation(original)));
  });
}

/** The Page menu's Rotate All: every page turns a quarter, after one undo snapshot. */
export function rotateAllPages() {
  return enqueueRotation(async () => {
    const boxes = allPageBoxes();
    if (boxes.length === 0) return;
    hooks.saveUndoState();
    showLoadingOverlay(ROTATE_ALL_TITLE, ROTATE_ALL_MESSAGE);
    try {
      for (const box of boxes) {
        const original = Number(box.dataset.originalPage);
        await applyPageRotation(original, nextQuarterTurn(storedRotation(original)));
      }
    } finally {
      hideLoadingOverlay();
    }
  });
}

async function reapplyOne(original, degrees) {
  const box = pageBoxByOriginal(original);
  if (!box || isBlankPageBox(box)) return;
  const page = await getCurrentPdf().getPage(original);
  const total = totalRotation(page.rotate, degrees);
  if (Number(queryOrNull(".textLayer", HTMLElement, box)?.dataset.mainRotation) !== total)
    await rerenderPageWithRotation(box, total);
  await updatePreviewThumbnailWithRotation(original, degrees);
}

/**
 * After a load or a layout restore: shows every stored user rotation whose
 * page box exists and is not blank (pages already shown at their total
 * rotation are not rendered again) and updates its thumbnail. Failures are
 * logged ("Error re-applying page rotation:"). Runs in the rotation queue.
 */
export function applyStoredRotations() {
  return enqueueRotation(async () => {
    if (!getCurrentPdf()) return;
    let turned = false;
    for (const [original, degrees] of [...elementMaps.pageRotations]) {
      try {
        await reapplyOne(original, degrees);
        turned = true;
      } catch (error) {
        console.error("Error re-applying page rotation:", error);
      }
    }
    if (turned) reapplyZoom();
  });
}

/** Binds the Page menu's Rotate and Rotate All buttons. */
export function bindRotationButtons() {
  document.getElementById("rotate-mode")?.addEventListener("click", () => rotateCurrentPage());
  document.getElementById("rotate-all-mode")?.addEventListener("click", () => rotateAllPages());
}
