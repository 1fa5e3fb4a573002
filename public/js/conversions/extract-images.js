// The Extract Images command: options, the source document (the redacted
// export while redactions are pending), the extraction, and the files
// saved one directly or several in a ZIP, with the counts alerted.

import { PageBoundError, openBoundedDocument } from "../render/bounded-document.js";
import { withinPageLimit } from "../render/page-limit.js";
import { isWorkCancelled, throwIfCancelled, withOverlayCancel } from "../render/work-cancel.js";
import { getCurrentPdf, getPdfDoc } from "../export/document-access.js";
import { exportPdfBytes } from "../export/generate-pdf.js";
import { nativeSaveOrDownload } from "../export/native-save.js";
import { hasPendingRedactions } from "../export/text-removals.js";
import { askImageExtractionOptions } from "./image-dialog.js";
import {
  extractImagesFromPdfDocument,
  extractedArchiveName,
  extractedImageName,
  extractionBaseName,
} from "./image-files.js";
import { getOriginalPDFFilename } from "../state/document-name.js";
import { undrawableImageRefusal } from "../export/undrawable-images.js";
import { parsePageRangeIndices } from "../pages/page-ranges.js";
import { hideLoadingOverlay, showLoadingOverlay } from "../wiring/classic-globals.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../wiring/user-words.js";

/** The alert after a save: exported, duplicates, skipped, then the warnings. */
export function extractionSummary({ images, found, duplicates, skipped, warnings }) {
  const lines = [`Exported ${images.length} of ${found} image occurrence(s).`];
  if (duplicates > 0) lines.push(`${duplicates} duplicate(s) omitted.`);
  if (skipped > 0) lines.push(`${skipped} image(s) skipped.`);
  return [...lines, ...warnings].join("\n");
}

/** The alert when nothing could be exported. */
export function nothingExportedMessage({ found, warnings }) {
  if (found > 0) return `Found ${found} image(s), but none could be exported.\n${warnings.join("\n")}`;
  // A page left out (past the page bound) is named after the sentence.
  return ["No images found in the selected pages.", ...warnings].join("\n");
}

// The document to read, on a worker of its own under the page bound and
// the overlay's Cancel: the redacted export while redactions are pending,
// so that no removed picture is exported; else the open document's bytes.
// Bytes the library cannot open without a password (no decryption engine)
// are read from the open document itself, bounded in time only.
async function sourceDocument(signal) {
  let data;
  if (hasPendingRedactions()) {
    ({ bytes: data } = (await exportPdfBytes({ skipPassword: true })) ?? {});
    if (!data) throw new Error("Could not apply your redactions.");
  } else {
    data = await getCurrentPdf()?.getData();
    if (!data) throw new Error("No document is open.");
  }
  throwIfCancelled(signal);
  try {
    return { bounded: await openBoundedDocument(data, { signal }) };
  } catch (error) {
    if (error?.name !== "PasswordException" || hasPendingRedactions()) throw error;
    return { bounded: null };
  }
}

// Each page's operator list under the page bound; a page past it is left
// out with a sentence naming it, and the worker started afresh for the next.
function pageBounds(bounded) {
  if (!bounded) return { operatorList: (_n, page) => withinPageLimit(page.getOperatorList()), skipPage: undefined };
  return {
    operatorList: (n, page) =>
      bounded.within(n, () => page.getOperatorList(), { action: "give its images", outcome: "was left out" }),
    skipPage: (/** @type {unknown} */ error, /** @type {number} */ _n) =>
      error instanceof PageBoundError ? error.message : null,
    reopen: () => bounded.open(),
  };
}

async function saveFiles(images, base, ext) {
  if (images.length === 1) {
    const [{ blob, pageNum, index }] = images;
    return nativeSaveOrDownload(
      blob,
      extractedImageName(base, pageNum, index, ext),
      ext === "jpg" ? "JPEG Images" : "PNG Images",
      [ext],
    );
  }
  // The ZIP library's classic script declares it on the page.
  const { JSZip } = /** @type {any} */ (window);
  if (typeof JSZip !== "function") throw new Error("ZIP support is unavailable.");
  const zip = new JSZip();
  for (const { blob, pageNum, index } of images) zip.file(extractedImageName(base, pageNum, index, ext), blob);
  const archive = await zip.generateAsync({ type: "blob", compression: "DEFLATE", mimeType: "application/zip" });
  return nativeSaveOrDownload(archive, extractedArchiveName(base), "ZIP Archives", ["zip"]);
}

/** The toolbar's Extract Images item. */
export async function extractImagesCommand() {
  const open = getCurrentPdf();
  if (!getPdfDoc() || !open) return;
  const options = await askImageExtractionOptions(open.numPages, { document });
  if (!options) return;
  showLoadingOverlay("Extracting", "Finding images in PDF...");
  /** @type {{ bounded: import("../render/bounded-document.js").BoundedDocument | null } | null} */
  let source = null;
  const ext = options.format === "jpg" ? "jpg" : "png";
  try {
    const result = await withOverlayCancel(async (signal) => {
      source = await sourceDocument(signal);
      const bounded = source.bounded;
      const pdf = bounded ? null : getCurrentPdf();
      const pageCount = bounded ? bounded.numPages : pdf.numPages;
      // An image the library leaves out of the chosen pages cannot be extracted.
      const chosen = parsePageRangeIndices(options.pages, pageCount).map((index) => index + 1);
      const refusal = undrawableImageRefusal(getPdfDoc(), "images", { pageNumbers: chosen.length > 0 ? chosen : null });
      if (refusal) throw new Error(refusal);
      const { reopen, ...bounds } = pageBounds(bounded);
      /** @type {Promise<void> | undefined} */
      let pendingReopen;
      // The pages are asked of the document open now: after a page past the bound, a new one.
      const pages = bounded
        ? {
            numPages: pageCount,
            getPage: async (n) => {
              await pendingReopen;
              return bounded.pdf.getPage(n);
            },
          }
        : pdf;
      return extractImagesFromPdfDocument(pages, options.pages, ext, {
        ...bounds,
        skipPage: (error, n) => {
          const sentence = bounds.skipPage?.(error, n) ?? null;
          if (sentence !== null) pendingReopen = reopen?.();
          return sentence;
        },
      });
    });
    hideLoadingOverlay();
    if (result.images.length === 0) {
      window.alert(nothingExportedMessage(result));
      return;
    }
    const outcome = await saveFiles(result.images, extractionBaseName(getOriginalPDFFilename()), ext);
    if (outcome?.cancelled) return;
    window.alert(extractionSummary(result));
  } catch (error) {
    hideLoadingOverlay();
    if (isWorkCancelled(error)) return;
    console.error("Image extraction failed:", error);
    window.alert(`Error extracting images: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  } finally {
    hideLoadingOverlay();
    /** @type {any} */ (source)?.bounded?.close();
  }
}
