// Names, sizes and texts of the page images. Pure; imports nothing.

/** Resolution of the page images. */
export const PDF_TO_JPG_DPI = 150;
/** JPEG quality of the page images. */
export const JPG_QUALITY = 0.9;
/** Most pixels of one page image; a larger page is refused rather than allocated. */
export const MAX_JPG_PIXELS = 50_000_000;
/** Longest side of one page image (the browsers' canvas limit). */
export const MAX_JPG_SIDE = 32767;

const PDF_SUFFIX = /\.pdf$/i;
const SCALE_NOISE = 1e-6;

/** `filename` without a final ".pdf" (any case), or "document" when no name is known. */
export function imageBaseName(filename) {
  return typeof filename === "string" && filename !== "" ? filename.replace(PDF_SUFFIX, "") : "document";
}

/** base + "_p" + n + ".jpg" for page n (1-based, in output order). */
export function jpgImageName(base, n) {
  return `${base}_p${n}.jpg`;
}

/** The archive of several page images: base + "_jpg.zip". */
export function jpgArchiveName(base) {
  return `${base}_jpg.zip`;
}

/**
 * The image size of page `n` for its viewport of `width` x `height` (at
 * 150 dpi), rounded up; throws when it exceeds the image limits.
 */
export function jpgPixelSize(width, height, n) {
  // 792 points times 150/72 computes as 1650.0000000000002: noise of the
  // scale's binary fraction must not add a pixel row.
  const ceil = (value) => Math.ceil(value - SCALE_NOISE);
  const pixels = { width: ceil(width), height: ceil(height) };
  if (!(pixels.width >= 1 && pixels.height >= 1)) throw new Error(`Page ${n} has no area to render`);
  if (pixels.width * pixels.height > MAX_JPG_PIXELS || Math.max(pixels.width, pixels.height) > MAX_JPG_SIDE) {
    throw new Error(`Page ${n} is too large to render as a JPG image (${pixels.width} x ${pixels.height} pixels)`);
  }
  return pixels;
}

/** "Saved 3 JPG images (ZIP)." — with "s" for a count other than 1 and " (ZIP)" for several. */
export function savedJpgMessage(count) {
  return `Saved ${count} JPG image${count === 1 ? "" : "s"}${count > 1 ? " (ZIP)" : ""}.`;
}

/** The success text when the images were rendered from the open file because the export failed. */
export function savedUneditedJpgMessage(count) {
  return `${savedJpgMessage(count)} The edits could not be exported, so the images show the file without the edits.`;
}
