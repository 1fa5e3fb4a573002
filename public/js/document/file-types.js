// Which of the chosen files the editor can open, by type and name. A leaf
// module shared with the automation's merge step.

const PDF_TYPE = "application/pdf";
const PNG_TYPE = "image/png";
const JPEG_TYPES = new Set(["image/jpeg", "image/jpg"]);

function lowerName(file) {
  return String(file?.name ?? "").toLowerCase();
}

function lowerType(file) {
  return String(file?.type ?? "").toLowerCase();
}

/**
 * "pdf", "image" or "unsupported" for a file-like {name, type}. Names are
 * compared case-insensitively, types after lower-casing.
 */
export function normalizeMergeFileType(file) {
  const name = lowerName(file);
  const type = lowerType(file);
  if (type === PDF_TYPE || name.endsWith(".pdf")) return "pdf";
  if (type === PNG_TYPE || name.endsWith(".png")) return "image";
  if (JPEG_TYPES.has(type) || name.endsWith(".jpg") || name.endsWith(".jpeg")) return "image";
  return "unsupported";
}

/** True for the file that names the document: type "application/pdf" or a ".pdf" name in any case. */
export function isPdfFile(file) {
  return lowerType(file) === PDF_TYPE || lowerName(file).endsWith(".pdf");
}

/** True for an image file to be embedded as PNG (else JPEG): its type contains "png" or its name ends in ".png". */
export function isPngImageFile(file) {
  return lowerType(file).includes("png") || lowerName(file).endsWith(".png");
}

/** True for a file the append accepts: its type contains "pdf" or its name ends in ".pdf". */
export function isAppendablePdfFile(file) {
  return lowerType(file).includes("pdf") || lowerName(file).endsWith(".pdf");
}
