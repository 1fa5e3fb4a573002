// The store of engine reports (every engine operation posts one), the
// requested engine mode per operation, and the Word export's diagnostic
// switch. The window shows the mode object and the report list
// (`windowPublication`).

/** Engine reports kept, oldest dropped first. */
export const MAX_ENGINE_REPORTS = 100;
const REPORT_TAG = "[PDF-ENGINE-REPORT]";
const EDITOR_REPORT_SOURCE = "desktop-editor";

export const DEFAULT_QUILLSPAN_ENGINE_MODE = Object.freeze({
  optimize: "next",
  rectRedact: "next",
  flatten: "next",
  textRewrite: "next",
});

/** The engine mode object the window shows, a copy of the defaults. */
const engineMode = { ...DEFAULT_QUILLSPAN_ENGINE_MODE };

/** The reports kept, oldest first (the list itself: it is trimmed in place). */
export const ENGINE_REPORTS = [];

/**
 * The engine mode to request for `key`: "next" for the four engine
 * operations whatever the window's mode object holds, "legacy" otherwise.
 */
export function getRequestedEngineMode(key) {
  return Object.hasOwn(DEFAULT_QUILLSPAN_ENGINE_MODE, key) ? DEFAULT_QUILLSPAN_ENGINE_MODE[key] : "legacy";
}

/**
 * Keeps `report` (an object; anything else is ignored) with `recordedAt`
 * (ISO time of arrival) in front of its own fields, dropping the oldest
 * beyond 100, and logs it as a warning. Answers the stored record or null.
 */
export function storeEngineReport(report) {
  if (report === null || typeof report !== "object" || Array.isArray(report)) return null;
  const record = { recordedAt: new Date().toISOString(), ...report };
  const list = ENGINE_REPORTS;
  list.push(record);
  if (list.length > MAX_ENGINE_REPORTS) list.splice(0, list.length - MAX_ENGINE_REPORTS);
  console.warn(REPORT_TAG, record);
  return record;
}

/** Stores a report of the editor itself: `source` and `createdAt` in front of its own fields. */
export function emitEditorEngineReport(report) {
  return storeEngineReport({ source: EDITOR_REPORT_SOURCE, createdAt: new Date().toISOString(), ...report });
}

/**
 * Logs the Word export's diagnostics when switched on: the window flag
 * `__QUILLSPAN_DEBUG_DOCX`, the query `debug_docx=1`, or local storage
 * `quillspan_debug_docx` = "1".
 */
export function docxDebugLog(...args) {
  if (!isDocxDebugOn()) return;
  console.log("[DOCX-DEBUG]", ...args);
}

function isDocxDebugOn() {
  if (window.__QUILLSPAN_DEBUG_DOCX === true) return true;
  if (new URLSearchParams(window.location.search).get("debug_docx") === "1") return true;
  try {
    return window.localStorage.getItem("quillspan_debug_docx") === "1";
  } catch {
    return false;
  }
}

/**
 * The mode object and the report list.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { __QUILLSPAN_ENGINE_MODE: engineMode, __QUILLSPAN_LAST_ENGINE_REPORTS: ENGINE_REPORTS } };
}
