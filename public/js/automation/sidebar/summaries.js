// The one-line summary of a step shown on its card, followed by its
// condition's summary. Pure: no DOM, no window.

import { ADD_PAGE_DEFAULTS, STEP_TYPES } from "../step-types.js";
import { getConditionSummary } from "../conditions.js";

const TEXT_SUMMARY_LENGTH = 20;

const orDefault = (value, fallback) => (value === undefined || value === null ? fallback : value);
const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;

function insertPlace(config) {
  const position = orDefault(config.position, ADD_PAGE_DEFAULTS.position);
  if (position === "start") return "at start";
  if (position === "after") return `after page ${orDefault(config.afterPage, ADD_PAGE_DEFAULTS.afterPage)}`;
  return "at end";
}

function quotedText(text) {
  const value = String(text ?? "");
  if (value === "") return "(empty)";
  return `"${value.length > TEXT_SUMMARY_LENGTH ? `${value.slice(0, TEXT_SUMMARY_LENGTH)}...` : value}"`;
}

function ocrSummary(config) {
  const parts = [];
  if (config.addTextLayer !== false) parts.push("text layer");
  if (config.copyText === true) parts.push("copy text");
  return parts.length > 0 ? parts.join(", ") : "OCR";
}

const onPage = (c) => `On Page ${c.page}`;

/** Each step type's own summary line, `(config, step) => text`. */
export const STEP_SUMMARIES = Object.freeze({
  "add-text": (c) => `${quotedText(c.text)} on Page ${c.page}`,
  "add-field": (c) => `${c.fieldType} field on Page ${c.page}`,
  "add-table": (c) => `${c.rows}x${c.cols} table on Page ${c.page}`,
  "add-image": (c) => (c.imageData ? `Image on Page ${c.page}` : "No image selected"),
  "add-signature": (c) => `Signature on Page ${c.page}`,
  "add-comment": (c, step) => {
    const count = (step.elementIds ?? []).length;
    return count > 0 ? `${plural(count, "comment", "comments")} placed` : "No comments placed";
  },
  "add-rectangle": (c) => `${c.width}x${c.height}px on Page ${c.page}`,
  "add-circle": (c) => `${c.width}x${c.height}px on Page ${c.page}`,
  "add-line": onPage,
  "add-arrow": onPage,
  "add-highlight": onPage,
  "add-strikethrough": onPage,
  "add-underline": onPage,
  "add-redact": onPage,
  "add-freehand": (c) => `Drawing on Page ${c.page}`,
  "add-watermark": (c) => `"${c.text ?? ""}" at ${Math.round(Number(c.opacity) * 100)}% opacity`,
  "add-page-numbers": (c) => `${c.position}, starting at ${c.startNumber}`,
  "rotate-pages": (c) => `${c.degrees}° - ${c.pages}`,
  "crop-pages": (c) => `${c.pages} pages`,
  "delete-pages": (c) => (String(c.pages ?? "") !== "" ? String(c.pages) : "No pages specified"),
  "reorder-pages": (c) => (String(c.newOrder ?? "") !== "" ? String(c.newOrder) : "No order specified"),
  "add-page": (c) => `${orDefault(c.count, ADD_PAGE_DEFAULTS.count)} page(s) ${insertPlace(c)}`,
  flatten: () => "Bake all annotations",
  compress: (c) => `${c.level} compression`,
  password: (c) => (c.password ? "Password set" : "No password"),
  metadata: (c) => c.title || c.author || "No metadata",
  "search-replace": (c) => (c.search ? `"${c.search}" → "${c.replace ?? ""}"` : "Not configured"),
  split: (c) => (c.method === "single" ? "Into single pages" : String(c.method ?? "")),
  "merge-pdfs": (c) => {
    const count = Array.isArray(c.files) ? c.files.length : 0;
    return count > 0 ? `${plural(count, "file", "files")} ${insertPlace(c)}` : "No files selected";
  },
  "extract-tables": (c) => `From ${c.pages} pages`,
  "extract-images": (c) => `From ${c.pages} pages`,
  ocr: ocrSummary,
  "digital-sign": (c) => (c.certType === "custom" ? c.certFilename || "Custom cert" : "Quillspan cert"),
  "add-variables": () => "",
});

/**
 * The summary of `step` for its card: the type's own line, then " • " and
 * the condition summary while a condition is enabled. `steps` is the
 * workflow (it decides how a csv condition reads). Pages shown are the
 * step's stored original page number.
 */
export function getStepSummary(step, steps) {
  const config = step?.config ?? {};
  const summary = Object.hasOwn(STEP_SUMMARIES, step?.type) ? STEP_SUMMARIES[step.type] : null;
  const own = summary?.(config, step) ?? "";
  const condition = STEP_TYPES[step?.type]?.conditioned === false ? "" : getConditionSummary(step, steps);
  if (condition === "") return own;
  return own === "" ? condition : `${own} • ${condition}`;
}
