// The Extract Images command: options, the source document (the redacted
// export while redactions are pending), the extraction, and the files
// saved one directly or several in a ZIP, with the counts alerted.

import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";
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
  return "No images found in the selected pages.";
}

// The pdf.js document to read: the redacted export while redactions are
// pending, so that no removed picture is exported; else the open document.
async function sourceDocument() {
  if (!hasPendingRedactions()) return { pdf: getCurrentPdf(), owned: false };
  const { bytes: data } = (await exportPdfBytes({ skipPassword: true })) ?? {};
  if (!data) throw new Error("Could not apply your redactions.");
  return { pdf: await getPdfjsLib().getDocument(createPdfJsDocumentOptions({ data })).promise, owned: true };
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
  let source = null;
  try {
    source = await sourceDocument();
    if (!source.pdf) throw new Error("No document is open.");
    // An image the library leaves out of the chosen pages cannot be extracted.
    const chosen = parsePageRangeIndices(options.pages, source.pdf.numPages).map((index) => index + 1);
    const refusal = undrawableImageRefusal(getPdfDoc(), "images", { pageNumbers: chosen.length > 0 ? chosen : null });
    if (refusal) throw new Error(refusal);
    const ext = options.format === "jpg" ? "jpg" : "png";
    const result = await extractImagesFromPdfDocument(source.pdf, options.pages, ext);
    hideLoadingOverlay();
    if (result.images.length === 0) {
      window.alert(nothingExportedMessage(result));
      return;
    }
    const outcome = await saveFiles(result.images, extractionBaseName(getOriginalPDFFilename()), ext);
    if (outcome?.cancelled) return;
    window.alert(extractionSummary(result));
  } catch (error) {
    console.error("Image extraction failed:", error);
    hideLoadingOverlay();
    window.alert(`Error extracting images: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  } finally {
    hideLoadingOverlay();
    if (source?.owned) await source.pdf.destroy().catch(() => {});
  }
}
