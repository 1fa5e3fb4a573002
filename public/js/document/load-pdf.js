// `loadPdf`: turns document bytes into the editor's page area, one page box
// per page with its canvas, text layer and form layer. Long documents render
// only their first canvases at once; the others render as they come near
// the visible area. A newer load makes an older one stop where it is.

import { clonePdfByteArray, fromPdfHeader, looksLikePdfData } from "../elements/pdf-bytes.js";
import { createPreviewThumbnails } from "../pages/pane-build.js";
import { followReopenedDocument } from "../pages/thumbnail-queue.js";
import { applyStoredRotations } from "../pages/rotation.js";
import { scheduleRedactionWorkerWarmup } from "../render/engine-workers.js";
import { getLoadFontTableState, startLoadFontTable } from "../render/font-table.js";
import { resetLazyPdfCanvasRendering } from "../render/lazy-canvas.js";
import { resetFailedPages } from "../render/failed-pages.js";
import {
  createPdfJsDocumentOptions,
  ensurePdfJsWorkerWarm,
  getPdfjsLib,
  replacePdfJsWorker,
} from "../render/pdfjs-setup.js";
import {
  getCurrentPdf,
  getDecryptedPdfData,
  setCurrentPdf,
  setDecryptedPdfDataValue,
  setPagesLoading,
  setPdfDoc,
} from "../state/loaded-state.js";
import { updateZoom } from "../view/apply-zoom.js";
import { observePageVisibility, scrollToPage } from "../view/current-page.js";
import { hooks } from "../wiring/hooks.js";
import { activateRememberedTool, activeToolButtonId, fitFirstPageZoom } from "./after-load.js";
import { PageCountRefusal, buildPages, refuseTooManyPages } from "./build-pages.js";
import { watchdogs } from "../render/page-limit.js";
import { isPasswordCancelled } from "./decryption.js";
import { checkStreamInflation } from "./stream-precheck.js";
import { carryAnnotationStorage } from "./annotation-carry.js";
import { EDITING_OPEN_OPTIONS, discardEarlyOpen, takeEarlyOpen } from "./early-open.js";
import { completeLaterLayers } from "./later-layers.js";
import { promptForPdfOpenPassword } from "./password-prompt.js";
import { byId, byIdOrNull, queryOrNull } from "../dom.js";
import { failureSentence } from "../wiring/user-words.js";
import { hideLoadingOverlay } from "../wiring/classic-globals.js";

export const OPEN_FAILED_MESSAGE = "This PDF could not be opened. The file may be damaged or incomplete.";
export const NO_PAGES_MESSAGE = "This PDF has no pages, so there is nothing to open.";
const EMPTY_SOURCE_MESSAGE = "Unable to load PDF: empty source data";
const NARROW_LAYOUT_MAX_WIDTH = 768;

// Every load takes the next number; a load whose number is no longer the
// latest was replaced (or the editor reset) and stops where it is.
let latestLoad = 0;

/** Makes every load in progress stop quietly (the editor is being reset). */
export function cancelPendingLoads() {
  latestLoad += 1;
}

const isStale = (load) => load !== latestLoad;

// A document without pages: refused, and the editor returns to its start
// screen with nothing of it kept.
class NoPagesError extends Error {}
let refused = false;

/**
 * Whether the last load was refused (no pages, too many, or a file that
 * could not be opened); the document shown before, if any, is still shown
 * unless the refusal came after the page area had changed.
 */
export function lastLoadWasRefused() {
  return refused;
}

// The sentence of a refused open: the refusal's own, else the reason an
// engine's reading gave (a bound, a damaged tree), else the file is damaged.
function openFailedSentence(error) {
  if (error instanceof PageCountRefusal) return error.message;
  const reason = failureSentence(error);
  return reason ? `This PDF could not be opened. ${reason}` : OPEN_FAILED_MESSAGE;
}

// The bytes of the document shown, and the load that showed it.
let shown = null;

/** The font table of the last load: key "font_<n>" → entry. */
export function getLoadFontTable() {
  return getLoadFontTableState().entries;
}

// The incoming bytes (copied, from the header on when junk precedes it
// within the first 1024 bytes), else the pdf-lib document (`pdfLibReady()`
// answers a promise of it) saved.
async function sourceBytes(pdfData, pdfLibReady) {
  const incoming = fromPdfHeader(clonePdfByteArray(pdfData?.data ?? pdfData) ?? new Uint8Array(0));
  if (incoming.length > 0) return { bytes: incoming, incomingIsPdf: looksLikePdfData(incoming) };
  const pdfLibDoc = await pdfLibReady();
  if (pdfLibDoc) {
    const saved = clonePdfByteArray(await pdfLibDoc.save({ updateFieldAppearances: true }));
    if (saved?.length) return { bytes: saved, incomingIsPdf: false };
  }
  throw new Error(EMPTY_SOURCE_MESSAGE);
}

// Opens a copy of the bytes with the library, or takes over the early open
// of the same bytes when there is one; asks for the open password when the
// library needs one. A cancelled prompt destroys the loading task, which
// makes the open fail. An open that the library does not finish in time
// (the password prompt aside) fails too, and its worker, which may be
// stuck, is replaced.
async function openDocument(bytes) {
  ensurePdfJsWorkerWarm();
  const lib = getPdfjsLib();
  const early = takeEarlyOpen(bytes);
  const task =
    early?.task ??
    lib.getDocument(createPdfJsDocumentOptions({ data: clonePdfByteArray(bytes), ...EDITING_OPEN_OPTIONS }));
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let timer;
  let rejectLate;
  const late = new Promise((_, reject) => {
    rejectLate = reject;
  });
  const arm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      replacePdfJsWorker([task]);
      task.destroy().catch(() => {});
      rejectLate(new Error("The library did not finish opening the document in time"));
    }, watchdogs.pageWorkMs);
  };
  const onPassword = (updatePassword, reason) => {
    clearTimeout(timer);
    const retry = reason === lib.PasswordResponses.INCORRECT_PASSWORD;
    promptForPdfOpenPassword({ retry }).then((password) => {
      if (password === null) task.destroy();
      else {
        arm();
        updatePassword(password);
      }
    });
  };
  arm();
  if (early) early.takeOver(onPassword);
  else task.onPassword = onPassword;
  try {
    return await Promise.race([task.promise, late]);
  } catch (error) {
    task.destroy().catch(() => {});
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Opens the shown document again on a new worker (the old one is stuck):
 * the worker is replaced, the loaded bytes opened, the typed form values
 * carried over and the new document made the current one. Answers it, or
 * null when no document is shown or another load came meanwhile.
 */
export async function reopenShownDocument() {
  const entry = shown;
  const old = getCurrentPdf();
  if (!entry || !old || isStale(entry.load)) return null;
  replacePdfJsWorker([old]);
  const again = await openDocument(entry.bytes);
  if (isStale(entry.load) || getCurrentPdf() !== old) {
    again.destroy().catch(() => {});
    return null;
  }
  carryAnnotationStorage(old.annotationStorage, again.annotationStorage);
  setCurrentPdf(again);
  followReopenedDocument(old, again);
  old.destroy().catch(() => {});
  return again;
}

function styleMainContainer() {
  const main = queryOrNull(".pdf-main-container");
  if (!main) return;
  const narrow = window.innerWidth <= NARROW_LAYOUT_MAX_WIDTH;
  main.style.marginTop = "0";
  main.style.maxWidth = narrow ? "100vw" : "calc(100vw - 60px)";
  main.style.height = "100vh";
}

function enableToolbar() {
  hooks.setDocumentToolsEnabled(true);
  const download = byIdOrNull("save-btn", HTMLButtonElement);
  if (download) download.disabled = false;
}

// Work that follows the page boxes: thumbnails, stored rotations and
// current-page tracking on the next turn, then tools, zoom, scroll and the
// watermark preview.
function finishLoad(pdf, load, rememberedTool) {
  setTimeout(() => {
    if (isStale(load)) return;
    createPreviewThumbnails(pdf);
    Promise.resolve(applyStoredRotations()).catch((error) => {
      console.error("Error re-applying page rotation:", error);
    });
    observePageVisibility();
  }, 0);
  enableToolbar();
  activateRememberedTool(rememberedTool);
  fitFirstPageZoom();
  updateZoom(true);
  requestAnimationFrame(() => {
    document.getElementById("pdf-container")?.scrollTo(0, 0);
    scrollToPage(1);
  });
  hooks.renderWatermarkPreview();
  scheduleRedactionWorkerWarmup();
}

// pdf-lib's document as `loadPdf` receives it: the document, a promise of
// it, or a function that starts reading it (called once, when the load
// first needs it). Answers {ready(): the promise, failure(): its error once
// it failed, else null}.
function pdfLibSource(pdfLibDoc) {
  let promise = null;
  let failure = null;
  const ready = () => {
    if (!promise) {
      promise = Promise.resolve(typeof pdfLibDoc === "function" ? pdfLibDoc() : pdfLibDoc);
      promise.catch((error) => {
        failure = error ?? new Error("pdf-lib could not read the document");
      });
    }
    return promise;
  };
  if (typeof pdfLibDoc !== "function") ready();
  return { ready, failure: () => failure };
}

/**
 * Builds the page area for a document. `pdfData` is a byte array (or
 * {data}); `pdfLibDoc` the pdf-lib document of the same bytes (saved and
 * used when the bytes are empty), or a function answering a promise of it,
 * which is called once the first page is shown (pdf-lib's reading then runs
 * beside the build of the others). Resolves to whether the page area was
 * built; never rejects: a failure, pdf-lib's included, is logged, the
 * loading overlay hidden and the user told that the PDF could not be
 * opened, with the reason when an engine's reading gave one. A refused
 * document leaves no page on screen: the editor returns to its start
 * screen, unless the refusal came before the page area changed and a
 * document was shown before (it stays). A load replaced by a newer one (or by a reset) stops quietly and
 * resolves false.
 */
export async function loadPdf(pdfData, pdfLibDoc) {
  latestLoad += 1;
  const load = latestLoad;
  refused = false;
  // Once set, the page area no longer shows the document before this one.
  let pageAreaChanged = false;
  try {
    hooks.clearPiiRedactionState();
    const pdfLib = pdfLibSource(pdfLibDoc);
    const { bytes, incomingIsPdf } = await sourceBytes(pdfData, pdfLib.ready);
    // Before the library reads a page of it: a stream past the decoding
    // bound refuses the file, and the early open of it is ended. A check
    // cancelled from the start screen goes back to it.
    try {
      await checkStreamInflation(bytes);
    } catch (refusal) {
      discardEarlyOpen();
      if (isPasswordCancelled(refusal) && !getCurrentPdf() && !isStale(load)) hooks.resetEditor();
      throw refusal;
    }
    if (isStale(load)) return false;
    const shownBytes = getDecryptedPdfData();
    setDecryptedPdfDataValue(bytes, { refreshDocxSource: incomingIsPdf, forceDocxSource: true });
    const pdf = await openDocument(bytes);
    if (isStale(load)) {
      pdf.destroy();
      return false;
    }
    if (pdf.numPages === 0) {
      pdf.destroy().catch(() => {});
      throw new NoPagesError(NO_PAGES_MESSAGE);
    }
    // Refused before the page area changes; the shown document keeps its bytes.
    try {
      refuseTooManyPages(pdf);
    } catch (refusal) {
      pdf.destroy().catch(() => {});
      setDecryptedPdfDataValue(shownBytes, { refreshDocxSource: false });
      throw refusal;
    }
    const previous = getCurrentPdf();
    pageAreaChanged = true;
    setPdfDoc(typeof pdfLibDoc === "function" ? null : await pdfLib.ready());
    setCurrentPdf(pdf);
    if (previous && previous !== pdf) previous.destroy().catch(() => {});

    shown = { load, bytes };
    resetLazyPdfCanvasRendering();
    resetFailedPages();
    const fontTable = startLoadFontTable();
    const container = byId("pdf-container");
    container.replaceChildren();
    const rememberedTool = activeToolButtonId();
    setPagesLoading(true);
    styleMainContainer();
    // A worker stuck on one page is replaced; the document is opened again
    // on the new one for the pages still to build.
    const reopen = async () => {
      const again = await openDocument(bytes);
      if (isStale(load)) return again;
      setCurrentPdf(again);
      return again;
    };
    // A file pdf-lib cannot read stops the build at the next page. The
    // layers of a long document's pages beyond the first are built after
    // the load, while the page boxes still count as loading.
    const later = [];
    const complete = await buildPages({
      later,
      pdf,
      reopen,
      isStale: () => isStale(load) || pdfLib.failure() !== null,
      modeTool: rememberedTool,
      fontTable,
      container,
      onFirstPage: () => pdfLib.ready(),
    });
    if (isStale(load)) return false;
    const pdfLibDocument = await pdfLib.ready();
    if (!complete || isStale(load)) return false;
    setPdfDoc(pdfLibDocument);
    setPagesLoading(later.length > 0);
    finishLoad(getCurrentPdf(), load, rememberedTool);
    // They start once the caller has hidden the overlay (the building
    // yields to the window before each page).
    if (later.length > 0) {
      completeLaterLayers({ entries: later, fontTable, isStale: () => isStale(load), reopen: reopenShownDocument })
        .catch((error) => console.error("Building the remaining page layers failed:", error))
        .finally(() => {
          if (!isStale(load)) setPagesLoading(false);
        });
    }
    return true;
  } catch (error) {
    if (isStale(load)) return false;
    setPagesLoading(false);
    hideLoadingOverlay();
    // The open-password prompt of the decryption step was cancelled.
    if (isPasswordCancelled(error)) return false;
    refused = true;
    if (error instanceof NoPagesError) {
      hooks.resetEditor();
      window.alert(NO_PAGES_MESSAGE);
      return false;
    }
    console.error("loadPdf failed:", error);
    // No page of a document that did not open stays on screen: the start
    // screen comes back, unless the document shown before is still whole.
    if (pageAreaChanged || !getCurrentPdf()) hooks.resetEditor();
    window.alert(openFailedSentence(error));
    return false;
  }
}
