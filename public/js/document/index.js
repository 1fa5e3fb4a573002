// Entry of opening and rendering: `installDocument` publishes on `window`
// the element model and the functions the page's other scripts use for
// opening and rendering, provides the Add Pages dialog's hook, sets up the
// rendering library and its worker and binds the start screen.

import { appendMultiplePdfs } from "./append.js";

import { defineLiveProperty, publishElementModel } from "../elements/publish.js";
import { publishDocumentName } from "../state/document-name.js";

import { decodeImageForPdfImport } from "./image-import.js";

import { installLateRenderHandling } from "./late-renders.js";
import { limitPdfLibWhenLoaded } from "./pdf-lib-limits.js";
import { pageTreeLibraryOf, repairLoadedDocument } from "/core/index.js";
import { getCurrentPdf, getPagesLoading, setPagesLoading } from "../state/loaded-state.js";

import { createBlankPdf, processSelectedFiles } from "./open-files.js";

import { bindStartScreen } from "./start-screen.js";

import {
  docxDebugLog,
  emitEditorEngineReport,
  getRequestedEngineMode,
  installEngineModeDefaults,
} from "../render/engine-reports.js";
import { getPdfWorker, getRedactionWorker } from "../render/engine-workers.js";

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
import { publishForTests } from "../wiring/test-object.js";

const LIBRARY_MISSING_LOG = "PDF.js library failed to load. Please refresh the page or check your network connection.";
const LIBRARY_MISSING_ALERT = "PDF.js library failed to load. Please refresh the page.";

function publish() {
  publishElementModel(window);
  publishDocumentName(window);
  defineLiveProperty(window, "__marramPagesLoading", getPagesLoading, setPagesLoading);
  Object.assign(window, {
    createPdfJsDocumentOptions,
    docxDebugLog,
    getPdfWorker,
    getRedactionWorker,
    emitEditorEngineReport,
    getRequestedEngineMode,
  });
  publishForTests({
    processSelectedFiles,
    createBlankPdf,
    appendMultiplePdfs,
    loadPdf,
    ensurePdfJsWorkerWarm,
    updateScaleFactors,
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
