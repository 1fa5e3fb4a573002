// Entry of opening and rendering: `windowPublication` gives the window's
// writer the functions the page's other scripts use for opening and
// rendering; `installDocument` provides the Add Pages dialog's hook, sets up the
// rendering library and its worker and binds the start screen.

import { appendMultiplePdfs } from "./append.js";

import { decodeImageForPdfImport } from "./image-import.js";

import { installLateRenderHandling } from "./late-renders.js";
import { limitPdfLibWhenLoaded } from "./pdf-lib-limits.js";
import { pageTreeLibraryOf, repairLoadedDocument } from "/core/index.js";
import { getCurrentPdf, getPagesLoading, setPagesLoading } from "../state/loaded-state.js";

import { createBlankPdf, processSelectedFiles } from "./open-files.js";

import { bindStartScreen } from "./start-screen.js";

import { docxDebugLog } from "../render/engine-reports.js";
import { getPdfWorker } from "../render/engine-workers.js";

import { loadPdf } from "./load-pdf.js";
import { warmDecryptionWorker } from "./decryption.js";
import { setWatchdogs } from "../render/page-limit.js";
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

/**
 * Opening and rendering on the window: the loading flag, the rendering
 * options and the Word export's diagnostics; the opening and the text
 * worker for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { createPdfJsDocumentOptions, docxDebugLog },
    live: { __marramPagesLoading: { get: getPagesLoading, set: setPagesLoading } },
    testValues: {
      getPdfWorker,
      processSelectedFiles,
      createBlankPdf,
      appendMultiplePdfs,
      loadPdf,
      ensurePdfJsWorkerWarm,
      updateScaleFactors,
      setWatchdogs,
    },
  };
}

const DECRYPTION_WARMUP_IDLE_MS = 2500;

/** Publishes opening and rendering, provides the append hook, and binds the start screen once the library is there. */
export function installDocument() {
  // Every document pdf-lib loads has page and field trees its walks can
  // follow (a looping or very deep one is repaired), or fails with a sentence.
  limitPdfLibWhenLoaded(window, {
    afterLoad: (pdfDoc) => repairLoadedDocument(pdfDoc, pageTreeLibraryOf(window.PDFLib)),
  });
  installLateRenderHandling();
  provideHooks({ appendMultiplePdfs, decodeImageForPdfImport });
  if (!getPdfjsLib()) {
    console.error(LIBRARY_MISSING_LOG);
    window.alert(LIBRARY_MISSING_ALERT);
    return;
  }
  installPdfJsWorkerSource();
  bindStartScreen();
  schedulePdfJsWorkerWarmup();
  // The worker that checks a file's streams at open, started while the user picks a file.
  if (typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(() => warmDecryptionWorker(), { timeout: DECRYPTION_WARMUP_IDLE_MS });
  } else {
    setTimeout(warmDecryptionWorker, DECRYPTION_WARMUP_IDLE_MS);
  }
  window.addEventListener("load", () => {
    if (getCurrentPdf()) updateScaleFactors();
  });
}
