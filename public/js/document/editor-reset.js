// The document side of returning to the start screen: the open document,
// its bytes, the element maps and the per-document settings are dropped,
// the page area and the thumbnail pane emptied, and the tools disabled.

import { setSelectedElement } from "../elements/editor-state.js";
import { clearElementMaps } from "../elements/element-maps.js";
import { clearUndoHistory } from "../history/undo-state.js";
import { setPreviewItems } from "../pages/pane-state.js";
import { resetLazyPdfCanvasRendering } from "../render/lazy-canvas.js";
import { getPdfjsLib } from "../render/pdfjs-setup.js";
import { clearLoadedState, getCurrentPdf, setIsPanning, setPagesLoading } from "../state/loaded-state.js";
import { pageNumberSettings, setStoredMetadata, watermarkSettings } from "../state/page-settings.js";
import { DEFAULT_ZOOM, setCurrentPageNum, setCurrentZoom } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { cancelPendingLoads } from "./load-pdf.js";
import { byIdOrNull, queryOrNull } from "../dom.js";

const WATERMARK_DEFAULTS = Object.freeze({ enabled: false, text: "", fontSize: 48, color: "#888888", opacity: 0.3 });
const PANE_STATE_CLASSES = ["collapsed", "mobile-visible", "hover-open"];

function dropActive(id) {
  document.getElementById(id)?.classList.remove("active");
}

// The settings objects are shared by reference, so they are updated in place.
function resetDocumentSettings() {
  hooks.clearPasswordProtection();
  const password = byIdOrNull("pdf-password", HTMLInputElement);
  if (password) password.value = "";
  dropActive("lock-mode");
  hooks.refreshDownloadFileName();
  Object.assign(watermarkSettings, WATERMARK_DEFAULTS);
  dropActive("watermark-mode");
  pageNumberSettings.enabled = false;
  setStoredMetadata(null);
}

/**
 * Forgets the open document: stops loads and lazy renders in progress,
 * releases the rendering library's document, clears the selection, the
 * bytes, the element maps with the imported form values, the undo history
 * and the per-document settings, and brings the zoom and the page area's
 * scroll and styles back to their start.
 */
export function forgetDocument() {
  cancelPendingLoads();
  resetLazyPdfCanvasRendering();
  setPagesLoading(false);
  const pdf = getCurrentPdf();
  clearLoadedState();
  pdf?.destroy().catch(() => {});
  setSelectedElement(null);
  clearElementMaps();
  clearUndoHistory();
  setCurrentPageNum(1);
  resetDocumentSettings();
  setIsPanning(false);
  setCurrentZoom(DEFAULT_ZOOM);
  const container = document.getElementById("pdf-container");
  container?.classList.remove("zoomed");
  container?.scrollTo(0, 0);
  const main = queryOrNull(".pdf-main-container");
  if (main) for (const property of ["marginTop", "maxWidth", "height"]) main.style[property] = "";
}

/**
 * Disables the tools, clears the file chooser and the tool modes, empties
 * the thumbnail pane and lets the rendering library release its text-layer
 * caches.
 */
export function resetEditorSurroundings() {
  hooks.setDocumentToolsEnabled(false);
  const download = byIdOrNull("save-btn", HTMLButtonElement);
  if (download) download.disabled = true;
  const input = byIdOrNull("file-input", HTMLInputElement);
  if (input) input.value = "";
  hooks.resetModes();
  hooks.clearFindBar();
  for (const button of document.querySelectorAll(".toolbar .active")) button.classList.remove("active");

  const pane = document.getElementById("preview-pane");
  pane?.replaceChildren();
  pane?.classList.remove(...PANE_STATE_CLASSES);
  setPreviewItems([]);
  const container = document.getElementById("pdf-container");
  if (container) {
    container.style.cursor = "";
    container.style.padding = "";
  }
  getPdfjsLib()?.TextLayer?.cleanup?.();
}
