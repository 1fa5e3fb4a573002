// Appending PDFs after the last page of the open document, keeping the
// user's page layout (deleted pages stay deleted, reordered pages keep their
// order). Nothing is stored before every file has been copied.

import { loadPdf } from "./load-pdf.js";
import { isDamagedFileError, messageForUser } from "../wiring/user-words.js";
import { isPasswordCancelled, readMergeablePdf } from "./decryption.js";
import { isAppendablePdfFile } from "./file-types.js";
import { pageBoxOriginalNumbers, restorePageLayoutAfterReload } from "./layout-restore.js";
import { appendPdfPages, bookmarkGroupTitle } from "./merge.js";
import { markDocumentChanged } from "../elements/editor-state.js";
import { clonePdfByteArray, looksLikePdfData } from "../elements/pdf-bytes.js";
import { waitForPendingPageSave } from "../pages/blank-page.js";
import { setActiveThumbnail } from "../pages/selection.js";
import { getCurrentPdf, getDecryptedPdfData, getPdfDoc, setDecryptedPdfDataValue } from "../state/loaded-state.js";
import { getCurrentZoom } from "../state/view-state.js";
import { getIsPasswordProtected } from "../state/page-settings.js";
import { hooks } from "../wiring/hooks.js";
import { scrollToPage } from "../view/current-page.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";

const OVERLAY_TITLE = "Adding Pages";

const pdfCount = (count) => `${count} PDF${count === 1 ? "" : "s"}`;

// The bytes of the open document: the loaded bytes, else the rendering
// library's copy.
async function mainDocumentBytes() {
  const stored = getDecryptedPdfData();
  if (stored) return clonePdfByteArray(stored);
  const pdf = getCurrentPdf();
  return pdf ? clonePdfByteArray(await pdf.getData()) : null;
}

/** The refusal of a chosen file without pages. */
export const NO_PAGES_TO_ADD_MESSAGE = "This PDF has no pages, so there is nothing to add.";

class NothingToAddError extends Error {}

/** The refusal of a chosen file that its reader finds damaged (a truncated download, ...). */
export const damagedFileMessage = (name) => `${name} is damaged or incomplete, so its pages cannot be added.`;

// A chosen file's reading or copying, its damage told with the file's name
// (the reader's own text, with its parser positions, goes to the console).
async function namingDamage(file, step) {
  try {
    return await step();
  } catch (error) {
    if (isPasswordCancelled(error) || !isDamagedFileError(error)) throw error;
    console.error(`Reading ${file.name} failed:`, error);
    throw new Error(damagedFileMessage(file.name));
  }
}

// Copies the files' pages into `main`; answers the first password typed to
// open one of them ("" when none was asked for).
async function copyFilesInto(main, files) {
  let password = "";
  for (const file of files) {
    if (!isAppendablePdfFile(file)) throw new Error(`Invalid file type: ${file.name}. Please select PDF files only.`);
    const source = await namingDamage(file, () => readMergeablePdf(file));
    if (!looksLikePdfData(source.bytes)) throw new Error(`Invalid PDF file: ${file.name} - No PDF header found`);
    const pagesBefore = main.getPageCount();
    await namingDamage(file, () => appendPdfPages(main, source, { title: bookmarkGroupTitle(file.name) }));
    if (main.getPageCount() === pagesBefore) throw new NothingToAddError(NO_PAGES_TO_ADD_MESSAGE);
    password ||= source.password ?? "";
  }
  return password;
}

/**
 * Appends every page of `files` (PDF files) to the open document, reloads
 * it and restores the user's page layout followed by the new pages. Does
 * nothing without an open document or without files. Failures are reported
 * as "Error adding PDFs: <message>" and leave the document as it was; a
 * cancelled password prompt ends silently. The overlay is hidden in every case.
 */
export async function appendMultiplePdfs(files) {
  const list = Array.from(files ?? []);
  if ((!getPdfDoc() && !getCurrentPdf()) || list.length === 0) return;
  showLoadingOverlay(OVERLAY_TITLE, `Merging ${pdfCount(list.length)} and reloading the document...`);
  try {
    // A page inserted just before must be part of the bytes reloaded here.
    await waitForPendingPageSave();
    const mainBytes = await mainDocumentBytes();
    if (!mainBytes || !looksLikePdfData(mainBytes)) throw new Error("Current document is not a valid PDF");
    // The document keeps its own /Producer and /Creator (pdf-lib would write its name there).
    const main = await window.PDFLib.PDFDocument.load(mainBytes, { ignoreEncryption: true, updateMetadata: false });
    const layout = pageBoxOriginalNumbers();
    const firstAppended = main.getPageCount() + 1;
    showLoadingOverlay(OVERLAY_TITLE, `Merging ${pdfCount(list.length)}...`);
    const password = await copyFilesInto(main, list);
    const appended = [];
    for (let original = firstAppended; original <= main.getPageCount(); original++) appended.push(original);

    const saved = await main.save({ useObjectStreams: false, updateFieldAppearances: true });
    setDecryptedPdfDataValue(saved);
    showLoadingOverlay(OVERLAY_TITLE, "Reloading document with new pages...");
    const zoom = getCurrentZoom();
    if (!(await loadPdf(saved, main))) return;
    await restorePageLayoutAfterReload([...layout, ...appended], { zoom });
    const firstVisible = layout.length + 1;
    scrollToPage(firstVisible);
    setActiveThumbnail(firstVisible);
    markDocumentChanged();
    // Pages of a protected file keep a protection: the Lock takes its password unless it already has one.
    if (!getIsPasswordProtected()) hooks.keepOpenPassword(password);
  } catch (error) {
    if (error instanceof NothingToAddError) window.alert(error.message);
    else if (!isPasswordCancelled(error)) {
      console.error("Appending PDFs failed:", error);
      window.alert(`Error adding PDFs: ${messageForUser(error, { damaged: "The open document is damaged." })}`);
    }
  } finally {
    hideLoadingOverlay();
  }
}
