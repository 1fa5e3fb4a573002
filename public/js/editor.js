// Entry of the main editor module: sets up the rendering library and its
// worker, binds the start screen, and publishes on `window` the functions
// and state the page's other scripts use for opening and rendering.

import { appendMultiplePdfs } from "./document/append.js";
import {
  PdfPasswordCancelledError, readPdfFileBytesForEditing, loadPdfDecryptEngine,
} from "./document/decryption.js";
import { publishElementModel } from "./elements/publish.js";
import { normalizeMergeFileType } from "./document/file-types.js";
import { decodeImageForPdfImport, IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS } from "./document/image-import.js";
import { restorePageLayoutAfterReload } from "./document/layout-restore.js";
import {
  getCurrentPdf, setDecryptedPdfDataValue, setOriginalDocxExportSourcePdfData, updateDocxExportSourcePdfData,
} from "./document/loaded-state.js";
import { mergePdfs } from "./document/merge.js";
import { createBlankPdf, processSelectedFiles } from "./document/open-files.js";
import { promptForPdfOpenPassword } from "./document/password-prompt.js";
import { bindStartScreen } from "./document/start-screen.js";
import { renderPdfPageOnCanvas } from "./render/canvas-render.js";
import {
  docxDebugLog, emitEditorEngineReport, getRequestedEngineMode, installEngineModeDefaults, storeEngineReport,
} from "./render/engine-reports.js";
import { getPdfWorker, getRedactionWorker, scheduleRedactionWorkerWarmup } from "./render/engine-workers.js";
import {
  enqueueLazyPdfCanvasRender, observeLazyPdfCanvasPage, resetLazyPdfCanvasRendering,
} from "./render/lazy-canvas.js";
import { SimpleLinkService } from "./render/link-service.js";
import { loadPdf } from "./render/load-pdf.js";
import {
  createPdfJsDocumentOptions, ensurePdfJsWorkerWarm, getPdfjsLib, installPdfJsWorkerSource,
  schedulePdfJsWorkerWarmup,
} from "./render/pdfjs-setup.js";
import { updateScaleFactors } from "./render/scale-factors.js";

const LIBRARY_MISSING_LOG = "PDF.js library failed to load. Please refresh the page or check your network connection.";
const LIBRARY_MISSING_ALERT = "PDF.js library failed to load. Please refresh the page.";

function publish() {
  publishElementModel(window);
  Object.assign(window, {
    processSelectedFiles, mergePdfs, createBlankPdf, appendMultiplePdfs, restorePageLayoutAfterReload,
    readPdfFileBytesForEditing, decodeImageForPdfImport, promptForPdfOpenPassword, loadPdfDecryptEngine,
    normalizeMergeFileType, PdfPasswordCancelledError, IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS,
    setDecryptedPdfDataValue, updateDocxExportSourcePdfData,
    setOriginalDocxExportSourcePdfData,
    loadPdf, renderPdfPageOnCanvas, createPdfJsDocumentOptions, ensurePdfJsWorkerWarm,
    schedulePdfJsWorkerWarmup, resetLazyPdfCanvasRendering, observeLazyPdfCanvasPage,
    enqueueLazyPdfCanvasRender, getRedactionWorker, scheduleRedactionWorkerWarmup, getPdfWorker,
    storeEngineReport, emitEditorEngineReport, getRequestedEngineMode, docxDebugLog, updateScaleFactors,
    SimpleLinkService,
  });
}

function start() {
  installEngineModeDefaults();
  publish();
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

start();
