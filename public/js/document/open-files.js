// Opening what the user chose as the new document: one PDF as it is,
// several files merged, or the blank document.

import { lastLoadWasRefused, loadPdf } from "./load-pdf.js";
import { yieldToWindow } from "./build-pages.js";
import { activateSelectTool } from "./after-load.js";
import {
  decryptPdfBytesForEditing,
  isPasswordCancelled,
  mayBeEncrypted,
  pdfLibDocumentForEditing,
} from "./decryption.js";
import { discardEarlyOpen, startEarlyOpen } from "./early-open.js";
import { isPdfFile, normalizeMergeFileType } from "./file-types.js";
import { hooks } from "../wiring/hooks.js";
import {
  setIsPanning,
  setOriginalDocxExportSourcePdfData,
  updateDocxExportSourcePdfData,
} from "../state/loaded-state.js";
import { mergePdfs } from "./merge.js";
import { clonePdfByteArray, fromPdfHeader } from "../elements/pdf-bytes.js";
import { getOriginalPDFFilename, setOriginalPDFFilename } from "../state/document-name.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";
import { messageForUser } from "../wiring/user-words.js";

/** A4 in points: the blank document's one page. */
/** @type {readonly [number, number]} */
export const BLANK_PAGE_SIZE = Object.freeze([595.276, 841.89]);
export const NO_USABLE_FILE_MESSAGE =
  "None of the chosen files can be opened. Choose PDF files or PNG and JPEG images.";
const PROCESSING_ERROR_PREFIX = "Error processing PDFs: ";
const DAMAGED_AMONG_FILES = "one of the chosen files is damaged or incomplete.";

/** Switches the page from the start screen to the editing layout. */
export function showEditingLayout() {
  document.querySelector(".container")?.classList.add("with-pdf");
  const dropzone = document.getElementById("dropzone");
  if (dropzone) dropzone.style.display = "none";
  hooks.showEditorControls();
}

/** "Processing <n> file(s)...": the overlay message of an open. */
export function processingMessage(count) {
  return `Processing ${count} file${count === 1 ? "" : "s"}...`;
}

// One PDF opens with its own bytes; anything else is merged. For one PDF,
// `pdfDoc` is a function that starts pdf-lib's reading of the file: the
// rendering library, which starts opening the bytes at once, shows the
// first page first (loadPdf calls it then). `password` is the one typed to
// open a protected file ("" otherwise), `permissions` its /P flags.
async function readSelection(files) {
  if (files.length === 1 && normalizeMergeFileType(files[0]) === "pdf") {
    // From the header on: junk before it (within 1024 bytes) is not kept.
    let bytes = fromPdfHeader(new Uint8Array(await files[0].arrayBuffer()));
    // A protected file is decrypted first (asking for its password), and
    // opens as the decrypted bytes; a plain one keeps the fast path.
    if (mayBeEncrypted(bytes)) {
      const step = await decryptPdfBytesForEditing(bytes, files[0].name);
      bytes = step.bytes;
      if (!step.encrypted && step.pdfDoc) {
        startEarlyOpen(bytes);
        return {
          pdfData: clonePdfByteArray(bytes),
          pdfDoc: step.pdfDoc,
          password: step.password,
          permissions: step.permissions,
        };
      }
    }
    startEarlyOpen(bytes);
    // The library's worker gets the bytes before the main thread goes on:
    // its open then runs beside the rest of the load's start.
    await yieldToWindow();
    // pdf-lib reads the bytes once the first page is shown and changes
    // nothing in them; loadPdf and the snapshots take copies of their own.
    return { pdfData: bytes, pdfDoc: () => pdfLibDocumentForEditing(files[0], bytes) };
  }
  return mergePdfs(files);
}

/**
 * Opens `files` (a file-input list or an array) as the new document. An
 * empty list does nothing; a list without any PDF, PNG or JPEG file is
 * refused before anything is loaded. Failures are reported to the user; a
 * cancelled password prompt ends the open silently. The loading overlay is
 * hidden in every case.
 */
export async function processSelectedFiles(files) {
  const list = Array.from(files ?? []);
  if (list.length === 0) return;
  if (list.every((file) => normalizeMergeFileType(file) === "unsupported")) {
    window.alert(NO_USABLE_FILE_MESSAGE);
    return;
  }
  showLoadingOverlay("Loading Files", processingMessage(list.length));
  const previousName = getOriginalPDFFilename();
  try {
    const firstPdf = list.find(isPdfFile);
    if (firstPdf) {
      setOriginalPDFFilename(firstPdf.name);
      hooks.updateFilenameTemplate();
    }
    hooks.refreshDownloadFileName();
    const { pdfData, pdfDoc, password, permissions = null } = await readSelection(list);
    showEditingLayout();
    const built = await loadPdf(pdfData, pdfDoc);
    // The snapshots are copies of the bytes: taken once the document is
    // shown, so that copying a large file does not delay its first page,
    // and only for a document that opened.
    if (built) {
      hooks.clearFindBar();
      setOriginalDocxExportSourcePdfData(pdfData);
      updateDocxExportSourcePdfData(pdfData, { force: true });
    }
    if (!built && lastLoadWasRefused()) {
      // Refused: the file's name goes with it.
      setOriginalPDFFilename(previousName);
      hooks.updateFilenameTemplate();
      hooks.refreshDownloadFileName();
    }
    // The protection the file came with stays on for its export.
    if (built) hooks.keepOpenPassword(password, permissions);
    setIsPanning(false);
  } catch (error) {
    if (!isPasswordCancelled(error)) {
      console.error("Opening the chosen files failed:", error);
      const damaged = list.length === 1 ? `${list[0].name} is damaged or incomplete.` : DAMAGED_AMONG_FILES;
      window.alert(`${PROCESSING_ERROR_PREFIX}${messageForUser(error, { damaged })}`);
    }
  } finally {
    discardEarlyOpen();
    hideLoadingOverlay();
  }
}

/**
 * Opens a new document of one blank A4 page and makes the Select tool
 * active. A failure is reported to the user.
 */
export async function createBlankPdf() {
  try {
    const { PDFDocument } = window.PDFLib;
    const doc = await PDFDocument.create();
    doc.addPage([...BLANK_PAGE_SIZE]);
    const saved = await doc.save();
    showEditingLayout();
    const pdfDoc = await PDFDocument.load(clonePdfByteArray(saved));
    hooks.refreshDownloadFileName();
    if (await loadPdf(saved, pdfDoc)) {
      hooks.clearFindBar();
      activateSelectTool();
    }
  } catch (error) {
    console.error("Creating the blank document failed:", error);
    window.alert(`${PROCESSING_ERROR_PREFIX}${error?.message ?? error}`);
  }
}
