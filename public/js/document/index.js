// Entry of opening and rendering: `installDocument` publishes on `window`
// the element model and the functions the page's other scripts use for
// opening and rendering, provides the Add Pages dialog's hook, sets up the
// rendering library and its worker and binds the start screen.

import { appendMultiplePdfs } from "./append.js";
import { PdfPasswordCancelledError, readPdfFileBytesForEditing, loadPdfDecryptEngine } from "./decryption.js";
import { publishElementModel } from "../elements/publish.js";
import { normalizeMergeFileType } from "./file-types.js";
import { decodeImageForPdfImport, IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS } from "./image-import.js";
import { restorePageLayoutAfterReload } from "./layout-restore.js";
import { installLateRenderHandling } from "./late-renders.js";
import { limitPdfLibWhenLoaded } from "./pdf-lib-limits.js";
import { pageTreeLibraryOf, repairLoadedDocument } from "/core/index.js";
import {
  getCurrentPdf,
  setDecryptedPdfDataValue,
  setOriginalDocxExportSourcePdfData,
  updateDocxExportSourcePdfData,
} from "../state/loaded-state.js";
import { mergePdfs } from "./merge.js";
import { createBlankPdf, processSelectedFiles } from "./open-files.js";
import { promptForPdfOpenPassword } from "./password-prompt.js";
import { bindStartScreen } from "./start-screen.js";
import { renderPdfPageOnCanvas } from "../render/canvas-render.js";
import {
  docxDebugLog,
  emitEditorEngineReport,
  getRequestedEngineMode,
  installEngineModeDefaults,
  storeEngineReport,
} from "../render/engine-reports.js";
import { getPdfWorker, getRedactionWorker, scheduleRedactionWorkerWarmup } from "../render/engine-workers.js";
import {
  enqueueLazyPdfCanvasRender,
  observeLazyPdfCanvasPage,
  resetLazyPdfCanvasRendering,
} from "../render/lazy-canvas.js";
import { SimpleLinkService } from "../render/link-service.js";
import { loadPdf } from "./load-pdf.js";
import {
  createPdfJsDocumentOptions,
  ensurePdfJsWorkerWarm,
  getPdfjsLib,
  installPdfJsWorkerSource,
  schedulePdfJsWorkerWarmup,
} from "../render/pdfjs-setup.js";
import { updateScaleFactors } from "../render/scale-factors.js";
import { provideHooks } from "../wiring/hooks.js";

const LIBRARY_MISSING_LOG = "PDF.js library failed to load. Please refresh the page or check your network connection.";
const LIBRARY_MISSING_ALERT = "PDF.js library failed to load. Please refresh the page.";

function publish() {
  publishElementModel(window);
  Object.assign(window, {
    processSelectedFiles,
    mergePdfs,
    createBlankPdf,
    appendMultiplePdfs,
    restorePageLayoutAfterReload,
    readPdfFileBytesForEditing,
    decodeImageForPdfImport,
    promptForPdfOpenPassword,
    loadPdfDecryptEngine,
    normalizeMergeFileType,
    PdfPasswordCancelledError,
    IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS,
    setDecryptedPdfDataValue,
    updateDocxExportSourcePdfData,
    setOriginalDocxExportSourcePdfData,
    loadPdf,
    renderPdfPageOnCanvas,
    createPdfJsDocumentOptions,
    ensurePdfJsWorkerWarm,
    schedulePdfJsWorkerWarmup,
    resetLazyPdfCanvasRendering,
    observeLazyPdfCanvasPage,
    enqueueLazyPdfCanvasRender,
    getRedactionWorker,
    scheduleRedactionWorkerWarmup,
    getPdfWorker,
    storeEngineReport,
    emitEditorEngineReport,
    getRequestedEngineMode,
    docxDebugLog,
    updateScaleFactors,
    SimpleLinkService,
  });
}

/** Publishes opening and rendering, provides the append hook, and binds the start screen once the library is there. */
export function installDocument() {
  installEngineModeDefaults();
  // Every document pdf-lib loads has page and field trees its walks can
  // follow (a looping or very deep one is repaired), or fails with a sentence.
  limitPdfLibWhenLoaded(window, {
    afterLoad: (pdfDoc) => repairLoadedDocument(pdfDoc, pageTreeLibraryOf(window.PDFLib)),
  });
  installLateRenderHandling();
  publish();
  provideHooks({ appendMultiplePdfs, decodeImageForPdfImport });
  if (!getPdfjsLib()) {
    console.error(LIBRARY_MISSING_LOG);
    window.alert(LIBRARY_MISSING_ALERT);
    return;
  }
  installPdfJsWorkerSource();
  bindStartScreen();
  schedulePdfJsWorkerWarmup();
  window.addEventListener("load", () => {
    if (getCurrentPdf()) updateScaleFactors();
  });
}
