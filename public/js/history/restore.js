// Applying an undo snapshot to the page: the maps, the page boxes and
// thumbnails, the user rotations, every element node and the automation
// steps' element lists.

import { getSelectedElement, setSelectedElement } from "../elements/editor-state.js";
import { elementMaps, replaceElementMap } from "../elements/element-maps.js";
import { publishEditedSpanMap, syncAutomationMapsToWindow } from "../elements/publish.js";
import { clearMultiSelection, selectElement } from "../interaction/selection.js";
import { updatePageNumbering } from "../pages/page-order.js";
import { whenThumbnailsBuilt } from "../pages/pane-build.js";
import { pane, setPreviewItems } from "../pages/pane-state.js";
import { setPageRotation } from "../pages/rotation.js";
import { getCurrentPdf, getDecryptedPdfData } from "../state/loaded-state.js";
import { hooks } from "../wiring/hooks.js";
import { restoreDeletedPages } from "./page-restore.js";
import { rerenderAnnotations } from "./rerender.js";
import { mapsToRestore, pageChanges, restoreStepElementIds, rotationChanges } from "./snapshot.js";
import { shownOriginalPages } from "./undo-state.js";
import { getAutomationMode, getAutomationWorkflow } from "../state/automation-state.js";
import { queryAll } from "../dom.js";

const EDITED_BACKGROUND = "white";

function clearSelection() {
  const node = getSelectedElement();
  if (node) {
    for (const handle of Object.values(node.resizeHandles ?? {})) handle?.remove?.();
    node.rotationHandle?.remove();
    node.deleteBtn?.remove();
  }
  clearMultiSelection();
  selectElement(null);
  setSelectedElement(null);
}

// Edited spans of the text layers follow the restored map: marks of spans
// no longer edited go, spans edited in the snapshot get theirs.
function syncEditedSpanMarks() {
  const editedIds = new Set();
  for (const records of elementMaps.whitedOutSpans.values()) {
    for (const record of records ?? []) editedIds.add(String(record.id));
  }
  for (const span of queryAll("#pdf-container .textLayer [data-span-id]")) {
    const edited = editedIds.has(span.dataset.spanId);
    if (!edited && span.dataset.edited === "true") {
      delete span.dataset.edited;
      span.style.backgroundColor = "";
    } else if (edited && span.dataset.edited !== "true") {
      span.dataset.edited = "true";
      span.style.backgroundColor = EDITED_BACKGROUND;
    }
  }
  hooks.syncAllEditedTextMasks();
}

function replaceMaps(snapshot) {
  const restored = mapsToRestore(snapshot);
  for (const [name, map] of Object.entries(restored)) replaceElementMap(name, map);
  if (restored.whitedOutSpans) {
    publishEditedSpanMap();
    syncEditedSpanMarks();
  }
  syncAutomationMapsToWindow();
}

function removePages(originalPages) {
  if (originalPages.length === 0) return;
  const gone = new Set(originalPages);
  const isGone = (node) => gone.has(Number.parseInt(node.dataset.originalPage ?? "", 10));
  for (const box of document.querySelectorAll("#pdf-container .page")) if (isGone(box)) box.remove();
  for (const item of document.querySelectorAll("#preview-pane .preview-item")) if (isGone(item)) item.remove();
  setPreviewItems(pane.previewItems.filter((item) => !isGone(item)));
}

async function restoreRotations(pairs) {
  for (const [page, degrees] of rotationChanges(elementMaps.pageRotations, pairs)) {
    await setPageRotation(page, degrees);
  }
}

function restoreAutomationSteps(savedSteps) {
  if (!Array.isArray(savedSteps)) return;
  if (!restoreStepElementIds(getAutomationWorkflow(), savedSteps)) return;
  if (getAutomationMode() === true) hooks.renderWorkflowList();
}

/**
 * Applies `snapshot` (an undo snapshot) to the page: selects nothing,
 * replaces the maps with copies of the snapshot's and publishes them,
 * removes the pages it lacks and brings back those it has, sets its user
 * rotations one page after the other, rebuilds every element node,
 * renumbers the pages and restores the steps' element lists. Rejects when
 * bringing pages back or a rotation fails; the maps are restored first.
 * Records of a kind without a node builder reject it too, once the pages
 * are numbered and the steps restored.
 */
export async function restoreState(snapshot) {
  // Right after a reload the thumbnails may still be on their way.
  await whenThumbnailsBuilt(getCurrentPdf());
  clearSelection();
  const changes = pageChanges(shownOriginalPages(), snapshot.pageOriginalNumbers);
  replaceMaps(snapshot);
  removePages(changes.remove);
  if (changes.bringBack.length > 0 && getDecryptedPdfData()) {
    await restoreDeletedPages(changes.bringBack, changes.target);
  }
  await restoreRotations(snapshot.pageRotations);
  let rebuildFailure = null;
  try {
    rerenderAnnotations();
  } catch (error) {
    rebuildFailure = error;
  }
  updatePageNumbering();
  restoreAutomationSteps(snapshot.automationWorkflow);
  if (rebuildFailure) throw rebuildFailure;
}
