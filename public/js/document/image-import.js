// Turns a PNG or JPEG file into bytes that a PDF page can embed: decoded
// with the orientation the image asks for (EXIF), then re-encoded, so the
// page shows the picture upright in every viewer (PDF viewers ignore EXIF).

import { isPngImageFile } from "./file-types.js";
import { IMAGE_HEADER_SEARCH_BYTES, importSizeRefusal, readImageDimensions } from "../render/image-dimensions.js";

/** The long edge of an image page, in points (11 inches). */
export const IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS = 792;
const JPEG_QUALITY = 0.92;

/**
 * Page size in points for an image of `width` x `height` pixels: scaled so
 * that the long edge is 792 pt. Throws for a size that is not positive.
 */
export function imagePageSize(width, height) {
  if (!(width > 0 && height > 0)) throw new Error(`image size must be positive, got ${width} x ${height}`);
  const scale = IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS / Math.max(width, height);
  return { width: width * scale, height: height * scale };
}

function loadImageElement(url, name) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Unable to decode image: ${name}`));
    image.src = url;
  });
}

// Decodes with the orientation taken from the image; falls back to an image
// element where createImageBitmap is missing. Answers {source, width, height, release}.
async function decodeOriented(file, name) {
  if (typeof createImageBitmap === "function") {
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, { imageOrientation: "from-image" });
    } catch {
      throw new Error(`Unable to decode image: ${name}`);
    }
    return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
  }
  const url = URL.createObjectURL(file);
  try {
    const image = await loadImageElement(url, name);
    return {
      source: image,
      width: image.naturalWidth,
      height: image.naturalHeight,
      release: () => URL.revokeObjectURL(url),
    };
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
}

function encodeCanvas(canvas, type, quality) {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

/**
 * Decodes `file` (PNG or JPEG; any type the browser decodes when
 * `encodeAs` is given) upright and re-encodes it: as `encodeAs` ("png" or
 * "jpeg") when given, else PNG when the file is a PNG and JPEG at quality
 * 0.92 otherwise. Answers {data (bytes), width, height
 * (pixels), isPng}. A picture of more than 100 megapixels, by its header
 * or once decoded, is refused with a message naming its size, before it is
 * decoded when its header can be read. Fails with "Unable to decode image: <name>", "Unable to
 * determine image size: <name>", "Unable to prepare image for PDF
 * conversion" or "Unable to convert image: <name>".
 * @param {Blob & {name?: string}} file
 * @param {{encodeAs?: "png" | "jpeg"}} [options]
 */
export async function decodeImageForPdfImport(file, { encodeAs } = {}) {
  const name = file?.name ?? "image";
  const header = readImageDimensions(new Uint8Array(await file.slice(0, IMAGE_HEADER_SEARCH_BYTES).arrayBuffer()));
  const early = header && importSizeRefusal(header.width, header.height, name);
  if (early) throw new Error(early);
  const decoded = await decodeOriented(file, name);
  try {
    const { width, height } = decoded;
    if (!width || !height) throw new Error(`Unable to determine image size: ${name}`);
    const late = importSizeRefusal(width, height, name);
    if (late) throw new Error(late);
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("Unable to prepare image for PDF conversion");
    context.drawImage(decoded.source, 0, 0, width, height);
    const isPng = encodeAs ? encodeAs === "png" : isPngImageFile(file);
    const blob = await encodeCanvas(canvas, isPng ? "image/png" : "image/jpeg", isPng ? undefined : JPEG_QUALITY);
    if (!blob) throw new Error(`Unable to convert image: ${name}`);
    return { data: new Uint8Array(await blob.arrayBuffer()), width, height, isPng };
  } finally {
    decoded.release();
  }
}
