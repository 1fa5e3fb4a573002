// Encoding of decoded pdf.js images into PNG or JPEG files, and the pages
// and names of an extraction: `createImageBlobFromRef`,
// `extractImagesFromPdfDocument` and `extractImagesFromPdfBytes`.

import { parsePageRangeIndices } from "../pages/page-ranges.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";

// The shared image extraction core (the page's conversions entry loads it too).
const IMAGE_EXTRACTION_CORE = "/js/image-extraction-core.js";

const JPEG_QUALITY = 0.92;
const EXTRACTION_TIMEOUT_MS = 5000;
const PDF_SUFFIX = /\.pdf$/i;

/** "jpg" for "jpg" or "jpeg" (any case), otherwise "png". */
export function imageFormat(format) {
  const name = String(format ?? "").toLowerCase();
  return name === "jpg" || name === "jpeg" ? "jpg" : "png";
}

/**
 * `filename` without a final ".pdf", or "document"; the result is one
 * file-name component (folder separators and control characters become "_"),
 * so that every archive entry built on it stays at the archive's top.
 */
export function extractionBaseName(filename) {
  const base = typeof filename === "string" && filename.trim() !== "" ? filename.replace(PDF_SUFFIX, "") : "document";
  // eslint-disable-next-line no-control-regex
  const component = base.replace(/[\\/\u0000-\u001f\u007f]/g, "_");
  return component === "" || component === "." || component === ".." ? "document" : component;
}

/** "<base>_image_p<page>_<index>.<ext>". */
export function extractedImageName(base, pageNum, index, format) {
  return `${base}_image_p${pageNum}_${index}.${imageFormat(format)}`;
}

/** "<base>_images.zip". */
export function extractedArchiveName(base) {
  return `${base}_images.zip`;
}

// RGBA pixels of `image` (4, 3 or 1 bytes per pixel), or null for any other layout.
function rgbaPixels(image) {
  const { width, height, data } = image;
  const count = width * height;
  if (!Number.isInteger(count) || count <= 0 || !data) return null;
  if (data.length === count * 4) return new Uint8ClampedArray(data.buffer ? data : Uint8Array.from(data));
  const stride = data.length === count * 3 ? 3 : data.length === count ? 1 : 0;
  if (stride === 0) return null;
  const pixels = new Uint8ClampedArray(count * 4);
  for (let i = 0, j = 0; i < count; i++, j += stride) {
    const o = i * 4;
    pixels[o] = data[j];
    pixels[o + 1] = data[stride === 3 ? j + 1 : j];
    pixels[o + 2] = data[stride === 3 ? j + 2 : j];
    pixels[o + 3] = 255;
  }
  return pixels;
}

function makeCanvas(width, height) {
  if (typeof globalThis.OffscreenCanvas === "function") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function encodeCanvas(canvas, type) {
  if (typeof canvas.convertToBlob === "function") return canvas.convertToBlob({ type, quality: JPEG_QUALITY });
  return new Promise((resolve) => canvas.toBlob(resolve, type, JPEG_QUALITY));
}

/**
 * One decoded pdf.js image as a PNG (default) or JPEG ("jpg", "jpeg")
 * Blob: its bitmap drawn at the bitmap's size, or its RGBA, RGB or gray
 * pixels. Null when it has neither, when its pixels have another layout
 * (packed bits), or when encoding fails, including an encoder that hands
 * back another type than the one asked for.
 */
export async function createImageBlobFromRef(image, format = "png") {
  let canvas = null;
  try {
    if (!image) return null;
    const type = imageFormat(format) === "jpg" ? "image/jpeg" : "image/png";
    if (image.bitmap) {
      canvas = makeCanvas(image.bitmap.width, image.bitmap.height);
      canvas.getContext("2d").drawImage(image.bitmap, 0, 0);
    } else {
      const pixels = rgbaPixels(image);
      if (!pixels) return null;
      canvas = makeCanvas(image.width, image.height);
      canvas.getContext("2d").putImageData(new ImageData(pixels, image.width, image.height), 0, 0);
    }
    const blob = await encodeCanvas(canvas, type);
    return blob && blob.type === type && blob.size > 0 ? blob : null;
  } catch (error) {
    console.error("An extracted image could not be encoded:", error);
    return null;
  } finally {
    if (canvas) {
      canvas.width = 0;
      canvas.height = 0;
    }
  }
}

/**
 * The images of the pages `pagesSpec` selects in the pdf.js document `pdf`
 * (every page when it selects none), each encoded as `format` as soon as
 * its page is read; an image that cannot be encoded is counted as skipped
 * with a warning after the core's. Answers the core's record with
 * {blob, pageNum, index, source} images. `bounds` ({operatorList,
 * skipPage}, see the core) reads each page under the page bound.
 */
export async function extractImagesFromPdfDocument(pdf, pagesSpec, format = "png", bounds = {}) {
  const ext = imageFormat(format);
  const chosen = parsePageRangeIndices(pagesSpec, pdf.numPages);
  const pages = (chosen.length > 0 ? chosen : parsePageRangeIndices("all", pdf.numPages)).map((index) => index + 1);
  const encodingWarnings = [];
  let encodingFailures = 0;
  const { extractDecodedImages } = await import(IMAGE_EXTRACTION_CORE);
  const result = await extractDecodedImages((n) => pdf.getPage(n), pages, getPdfjsLib().OPS, {
    deduplicate: true,
    timeoutMs: EXTRACTION_TIMEOUT_MS,
    ...bounds,
    afterPage: async (images) => {
      const files = [];
      for (const { image, pageNum, index, source } of images) {
        const blob = await createImageBlobFromRef(image, ext);
        if (blob) files.push({ blob, pageNum, index, source });
        else {
          encodingFailures += 1;
          encodingWarnings.push(
            `Skipped an image on page ${pageNum}: it could not be encoded as ${ext.toUpperCase()}.`,
          );
        }
      }
      return files;
    },
  });
  return {
    ...result,
    skipped: result.skipped + encodingFailures,
    warnings: [...result.warnings, ...encodingWarnings],
  };
}

/**
 * As `extractImagesFromPdfDocument` on `pdfBytes` opened with pdf.js (the
 * page's document options); the document is destroyed afterwards.
 */
export async function extractImagesFromPdfBytes(pdfBytes, pagesSpec, format = "png") {
  const lib = getPdfjsLib();
  if (!lib?.getDocument) throw new Error("PDF.js is not available for image extraction.");
  const data = pdfBytes instanceof Uint8Array ? pdfBytes.slice() : new Uint8Array(pdfBytes);
  const task = lib.getDocument(createPdfJsDocumentOptions({ data }));
  let pdf = null;
  try {
    pdf = await task.promise;
    return await extractImagesFromPdfDocument(pdf, pagesSpec, format);
  } finally {
    if (pdf) await pdf.destroy().catch(() => {});
    else await task.destroy?.().catch?.(() => {});
  }
}
