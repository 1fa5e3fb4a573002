// Export JPG: every page of the exported document rendered at 150 dpi on
// white, encoded as JPEG, saved as one image or a ZIP of them.

import { pauseBackgroundRenders } from "../render/background-renders.js";
import { openBoundedDocument } from "../render/bounded-document.js";
import { getPdfjsLib } from "../render/pdfjs-setup.js";
import { isWorkCancelled, throwIfCancelled, withOverlayCancel } from "../render/work-cancel.js";
import { getCurrentPdf, getPdfDoc, jsZip } from "./document-access.js";
import { exportPdfBytes } from "./generate-pdf.js";
import {
  JPG_QUALITY,
  PDF_TO_JPG_DPI,
  imageBaseName,
  jpgArchiveName,
  jpgImageName,
  jpgPixelSize,
  savedJpgMessage,
  savedUneditedJpgMessage,
} from "./jpg-names.js";
import { nativeSaveOrDownload } from "./native-save.js";
import { hasPendingRedactions } from "./text-removals.js";
import { undrawableImageRefusal } from "./undrawable-images.js";
import { getOriginalPDFFilename } from "../state/document-name.js";
import { hideLoadingOverlay, showLoadingOverlay, showToast } from "../wiring/classic-globals.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../wiring/user-words.js";
import { withJfifDensity } from "./jpg-density.js";

const TITLE = "PDF to JPG";
const REDACTIONS_NOT_APPLIED = "Could not apply your redactions.";
// Form widgets are drawn with their appearances and the values typed into them.
const ANNOTATIONS_WITH_STORAGE = 3;

function encodeJpeg(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (blob) resolve(blob);
        else reject(new Error("JPEG encoding failed"));
      },
      "image/jpeg",
      JPG_QUALITY,
    );
  });
}

function emptyCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

/**
 * Renders `page` (a pdf.js page, number `n`) at 150 dpi with its own
 * rotation onto `canvas`, sized to the page, opaque and white under the
 * page, and answers the canvas. The caller empties the canvas.
 */
async function renderPageCanvas(page, n, canvas, lib) {
  const viewport = page.getViewport({ scale: PDF_TO_JPG_DPI / 72 });
  const { width, height } = jpgPixelSize(viewport.width, viewport.height, n);
  // Setting the size clears the raster even when it is unchanged.
  canvas.width = width;
  canvas.height = height;
  try {
    // Opaque; the library fills it with the white background before it draws
    // the page. Every pixel is read back for the JPEG, so the canvas is kept
    // in memory rather than on the GPU (as the library asks for its own).
    canvas.getContext("2d", { alpha: false, willReadFrequently: true });
    await page.render({
      canvas,
      viewport,
      background: "#ffffff",
      annotationMode: lib?.AnnotationMode?.ENABLE_STORAGE ?? ANNOTATIONS_WITH_STORAGE,
    }).promise;
    return canvas;
  } finally {
    page.cleanup();
  }
}

// Step 3 and 4: the exported document, or, when the export fails and
// nothing must be removed, the open document's bytes; either is opened on
// a worker of its own, under the page bound and the overlay's Cancel.
async function renderingDocument(signal) {
  let bytes;
  let unedited = false;
  try {
    ({ bytes } = await exportPdfBytes({ skipPassword: true }));
    if (!bytes) throw new Error("The export produced no document");
  } catch (error) {
    if (hasPendingRedactions() || isWorkCancelled(error)) throw error;
    console.error("The export for JPG images failed; rendering the open document:", error);
    const open = await getCurrentPdf()?.getData?.();
    if (!open) throw error;
    bytes = open;
    unedited = true;
  }
  throwIfCancelled(signal);
  return { pdf: await openBoundedDocument(bytes, { signal }), unedited };
}

/** Pages rendered or encoded at the same time, each holding one page raster. */
export const JPG_PAGES_IN_FLIGHT = 2;

/**
 * The JPEG blobs of every page of `pdf`, in page order. Two lanes take the
 * pages in turn, each rendering a page into its own canvas and encoding it
 * before it takes the next, so at most two page rasters are alive. A page
 * renders while the other lane's page is encoded or rendered: the library
 * draws each render on the next animation frame, and two renders waiting
 * for it share that frame. A lane keeps its canvas from page to page and
 * empties it when it ends: a new page-sized raster each page cost more
 * than the page's render in both webviews. `beforePage(n)` runs before
 * each render, in page order; what it throws ends the loop. On a failure
 * no further page starts, the other lane's page settles and the first
 * error is passed on; every canvas is emptied in all cases. `onPage(n,
 * work)` runs `work(page)` for page `n` (a bounded document's onPage bounds
 * it in time and ends its worker past the bound).
 */
export async function renderPagesAsJpegs(
  pdf,
  {
    document = globalThis.document,
    lib = getPdfjsLib(),
    beforePage = (_pageNum) => {},
    onPage = (n, work) => pdf.getPage(n).then(work),
  } = {},
) {
  const images = new Array(pdf.numPages);
  let next = 1;
  /** @type {{error: unknown} | null} */
  /** @type {{ error: unknown } | null} */
  let failure = null;
  async function lane() {
    const canvas = document.createElement("canvas");
    try {
      while (failure === null && next <= pdf.numPages) {
        const n = next++;
        try {
          beforePage(n);
          images[n - 1] = await encodeJpeg(await onPage(n, (page) => renderPageCanvas(page, n, canvas, lib)));
        } catch (error) {
          failure ??= { error };
        }
      }
    } finally {
      emptyCanvas(canvas);
    }
  }
  await Promise.all(Array.from({ length: Math.min(JPG_PAGES_IN_FLIGHT, pdf.numPages) }, lane));
  const failed = /** @type {{ error: unknown } | null} */ (failure);
  if (failed) throw failed.error;
  return images;
}

function renderAll({ pdf, unedited }) {
  const message = document.getElementById("loading-message");
  return renderPagesAsJpegs(pdf, {
    document,
    // A page past the bound stops the export: the images would lack it.
    onPage: (n, work) => pdf.onPage(n, work, { action: "draw", outcome: "stopped the JPG export" }),
    beforePage(n) {
      // The open file still holds what a redaction must remove: never render it then.
      if (unedited && hasPendingRedactions()) throw new Error(REDACTIONS_NOT_APPLIED);
      if (message) message.textContent = `Rendering page ${n} of ${pdf.numPages}...`;
    },
  });
}

// Each image's bytes, its header stating the resolution it was rendered at.
function imageBytes(images) {
  return Promise.all(
    images.map(async (image) => withJfifDensity(new Uint8Array(await image.arrayBuffer()), PDF_TO_JPG_DPI)),
  );
}

async function saveImages(images, base) {
  // JSZip reads Blob entries one by one through a FileReader; their bytes
  // are handed over at once instead. JPEG data does not shrink further, so
  // the entries are stored.
  const entries = await imageBytes(images);
  if (entries.length === 1) {
    const image = new Blob([entries[0]], { type: "image/jpeg" });
    return nativeSaveOrDownload(image, jpgImageName(base, 1), "JPEG Images", ["jpg"]);
  }
  const JSZip = jsZip();
  const zip = new JSZip();
  entries.forEach((bytes, index) =>
    zip.file(jpgImageName(base, index + 1), bytes, { binary: true, createFolders: false }),
  );
  const archive = await zip.generateAsync({ type: "blob", mimeType: "application/zip", compression: "STORE" });
  return nativeSaveOrDownload(archive, jpgArchiveName(base), "ZIP Files", ["zip"]);
}

/**
 * The Export JPG button: nothing without a document; otherwise the pages
 * of the export (or of the open file when the export fails and no
 * redaction is pending, said so in the notification) as JPEG images,
 * saved one directly or several in a ZIP. Failures are alerted.
 */
export async function exportPagesAsJpg() {
  if (!getPdfDoc()) return;
  showLoadingOverlay("Converting to JPG", "Preparing pages...");
  // The editor's own thumbnail and page renders would take turns with the
  // export's on the main thread and the library's worker.
  const resumeBackgroundRenders = pauseBackgroundRenders();
  /** @type {{ pdf: import("../render/bounded-document.js").BoundedDocument, unedited: boolean } | null} */
  let source = null;
  try {
    const { images, unedited } = await withOverlayCancel(async (signal) => {
      const opened = await renderingDocument(signal);
      source = opened;
      // A page image would show blank where the library leaves an image out.
      const refusal = undrawableImageRefusal(getPdfDoc(), "JPG images");
      if (refusal) throw new Error(refusal);
      return { images: await renderAll(opened), unedited: opened.unedited };
    });
    /** @type {any} */ (source)?.pdf.close();
    resumeBackgroundRenders();
    hideLoadingOverlay();
    const outcome = await saveImages(images, imageBaseName(getOriginalPDFFilename()));
    if (outcome?.cancelled) return;
    if (unedited) showToast(savedUneditedJpgMessage(images.length), "warning", { title: TITLE });
    else showToast(savedJpgMessage(images.length), "success", { title: TITLE });
  } catch (error) {
    if (isWorkCancelled(error)) return;
    console.error("JPG export failed:", error);
    window.alert(`Failed to convert to JPG: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  } finally {
    resumeBackgroundRenders();
    hideLoadingOverlay();
    /** @type {any} */ (source)?.pdf.close();
  }
}
