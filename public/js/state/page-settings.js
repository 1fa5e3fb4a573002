// The document-wide settings the export applies: page numbers, the
// watermark, the stored metadata and whether password protection is on,
// with the rules that turn the dialogs' typed values into settings. The two settings objects are created once and
// updated in place, so every reader (the export, the automation) shares
// them. Imports nothing.

/** Page numbers; `startNumber` is kept for the automation, the dialog does not set it. */
export const pageNumberSettings = {
  enabled: false,
  format: "{n}",
  position: "bottom-center",
  fontSize: 12,
  startNumber: 1,
};

/** The watermark; the rotation has no control. */
export const watermarkSettings = {
  enabled: false,
  text: "",
  fontSize: 48,
  color: "#888888",
  opacity: 0.3,
  rotation: -45,
};

/** The dialogs' ranges and the values used when a field holds no number. */
export const PAGE_NUMBER_SIZE = Object.freeze({ min: 8, max: 24, fallback: 12 });
export const WATERMARK_SIZE = Object.freeze({ min: 12, max: 200, fallback: 48 });
export const WATERMARK_OPACITY_PERCENT = Object.freeze({ min: 5, max: 100, fallback: 30 });

let storedMetadata = null;
let isPasswordProtected = false;

/** True while password protection is on. */
export function getIsPasswordProtected() {
  return isPasswordProtected;
}

export function setIsPasswordProtected(value) {
  isPasswordProtected = value === true;
}

/** The metadata to apply at export: null, or {title, author, subject, keywords}. */
export function getStoredMetadata() {
  return storedMetadata;
}

export function setStoredMetadata(value) {
  storedMetadata = value ?? null;
}

/**
 * A typed field value as a whole number within `range` ({min, max,
 * fallback}): the whole part of the number typed, `fallback` when it is
 * not a number, then clamped to the range.
 */
export function wholeNumberInRange(value, { min, max, fallback }) {
  const number = Number.parseInt(String(value ?? "").trim(), 10);
  const whole = Number.isFinite(number) ? number : fallback;
  return Math.min(max, Math.max(min, whole));
}

/** The keywords of a comma-separated field: each trimmed, empty ones dropped. */
export function parseKeywords(text) {
  return String(text ?? "")
    .split(",")
    .map((keyword) => keyword.trim())
    .filter(Boolean);
}
