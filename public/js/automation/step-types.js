// The workflow's step types: their names, categories and icons, which of
// them place elements on pages, and the configuration a new step starts
// with. A leaf module: no DOM, no window. What a type does (its checks,
// summary, panel) is keyed by the same names in the tables beside it:
// validation.js, sidebar/summaries.js, sidebar/panels/index.js, joined in
// sidebar/step-table.js.
//
// A row holds, besides its name, category, icon and whether it places
// elements and runs on the desktop only:
// - `conditioned`: the step may carry a run condition (all but the data step);
// - `holdsVariables`: the step holds the CSV table, and the variable texts
//   placed from its columns go with it;
// - `variableText`: its steps may be placed from a CSV column (`isVariable`);
// - `content`: the captured picture of the step: the configuration `field`
//   holding it, the `label` shown while it is missing, and `drawn` when
//   drawn paths stand in for it;
// - `carriesFiles`: its configuration's `files` are chosen files, each
//   entry's `data` a Blob.

/**
 * @typedef {object} StepType
 * @property {string} name
 * @property {string} category
 * @property {boolean} placesElements
 * @property {string} icon
 * @property {boolean} desktopOnly
 * @property {boolean} conditioned
 * @property {boolean} holdsVariables
 * @property {boolean} variableText
 * @property {{ field: string, label: string, drawn?: boolean } | null} content
 * @property {boolean} carriesFiles
 */

/** @type {Readonly<Omit<StepType, "name" | "category" | "placesElements" | "icon">>} */
const ROW_DEFAULTS = Object.freeze({
  desktopOnly: false,
  conditioned: true,
  holdsVariables: false,
  variableText: false,
  content: null,
  carriesFiles: false,
});

/**
 * @param {string} name
 * @param {string} category
 * @param {boolean} placesElements
 * @param {string} icon
 * @param {Partial<StepType>} [fields]
 * @returns {Readonly<StepType>}
 */
function stepType(name, category, placesElements, icon, fields = {}) {
  /** @type {StepType} */
  const row = { ...ROW_DEFAULTS, name, category, placesElements, icon, ...fields };
  if (row.content) row.content = Object.freeze({ drawn: false, ...row.content });
  return Object.freeze(row);
}

/** The step types by key, in the add-step menu's order. */
export const STEP_TYPES = Object.freeze({
  "add-variables": stepType("Variables", "data", false, "📄", { conditioned: false, holdsVariables: true }),
  "add-text": stepType("Add Text", "insert", true, "T", { variableText: true }),
  "add-field": stepType("Add Field", "insert", true, "□"),
  "add-table": stepType("Add Table", "insert", true, "▦"),
  "add-image": stepType("Add Image", "insert", true, "🖼", { content: { field: "imageData", label: "Image" } }),
  "add-signature": stepType("Add Signature", "insert", true, "✍", {
    content: { field: "signatureData", label: "Signature" },
  }),
  "add-comment": stepType("Add Comment", "insert", true, "💬"),
  "add-rectangle": stepType("Rectangle", "shape", true, "▭"),
  "add-circle": stepType("Circle", "shape", true, "○"),
  "add-line": stepType("Line", "shape", true, "─"),
  "add-arrow": stepType("Arrow", "shape", true, "→"),
  "add-highlight": stepType("Highlight", "markup", true, "🖍"),
  "add-strikethrough": stepType("Strikethrough", "markup", true, "S\u0336"),
  "add-underline": stepType("Underline", "markup", true, "U\u0332"),
  "add-redact": stepType("Redact", "markup", true, "█"),
  "add-freehand": stepType("Freehand Draw", "markup", true, "✎", {
    content: { field: "signatureData", label: "Drawing", drawn: true },
  }),
  "add-watermark": stepType("Add Watermark", "page", false, "💧"),
  "add-page-numbers": stepType("Page Numbers", "page", false, "#"),
  "rotate-pages": stepType("Rotate Pages", "page", false, "↻"),
  "crop-pages": stepType("Crop Pages", "page", false, "✂"),
  "delete-pages": stepType("Delete Pages", "page", false, "🗑"),
  "reorder-pages": stepType("Reorder Pages", "page", false, "⇅"),
  "add-page": stepType("Add Page", "page", false, "➕"),
  flatten: stepType("Flatten PDF", "document", false, "⊡"),
  compress: stepType("Compress", "document", false, "📦"),
  password: stepType("Password Protect", "document", false, "🔒"),
  metadata: stepType("Set Metadata", "document", false, "ℹ"),
  "search-replace": stepType("Find & Replace", "document", false, "🔍"),
  split: stepType("Split PDF", "document", false, "✄"),
  "merge-pdfs": stepType("Merge PDFs", "document", false, "🔗", { carriesFiles: true }),
  ocr: stepType("OCR (Extract Text)", "document", false, "👁", { desktopOnly: true }),
  "digital-sign": stepType("Digital Signature", "document", false, "🔏"),
  "extract-tables": stepType("Extract Tables", "extract", false, "📊"),
  "extract-images": stepType("Extract Images", "extract", false, "🖼"),
});

/** The menu's category headings; the data category has none. */
export const CATEGORY_LABELS = Object.freeze({
  insert: "Insert",
  shape: "Shapes",
  markup: "Markup",
  page: "Page",
  document: "Document",
  extract: "Extract",
});

// Each builder returns a new object, so no two steps share a configuration
// (or its `paths` and `files` lists).
const placed = (fields = {}) => ({ page: 1, x: 100, y: 100, ...fields });
const shape = () => placed({ width: 100, height: 80, borderColor: "#3498db", borderWidth: 2, fillColor: null });
const stroke = () => placed({ x2: 200, y2: 100, color: "#3498db", strokeWidth: 2 });
const textMarkup = () => placed({ width: 100, height: 20, color: "#ff0000" });

const DEFAULT_CONFIGS = Object.freeze({
  "add-variables": () => ({ csvData: "" }),
  "add-text": () =>
    placed({
      text: "",
      fontFamily: "helvetica",
      fontSize: 14,
      color: "#000000",
      bold: false,
      italic: false,
      underline: false,
    }),
  "add-field": () => placed({ fieldType: "text", width: 150, height: 30, label: "" }),
  "add-table": () => placed({ rows: 3, cols: 3, width: 300, height: 150 }),
  "add-image": () => placed({ width: 200, height: 150, imageData: null }),
  "add-signature": () => placed({ width: 150, height: 50, signatureData: null }),
  "add-comment": () => placed({ text: "", author: "" }),
  "add-rectangle": shape,
  "add-circle": shape,
  "add-line": stroke,
  "add-arrow": stroke,
  "add-highlight": () => placed({ width: 100, height: 20, color: "#ffff00" }),
  "add-strikethrough": textMarkup,
  "add-underline": textMarkup,
  "add-redact": () => placed({ width: 100, height: 20 }),
  "add-freehand": () => placed({ color: "#000000", strokeWidth: 3, paths: [], signatureData: null }),
  "add-watermark": () => ({
    text: "WATERMARK",
    opacity: 0.3,
    fontSize: 48,
    color: "#888888",
    position: "center",
    rotation: -45,
    pages: "all",
  }),
  "add-page-numbers": () => ({
    format: "Page {n} of {total}",
    position: "bottom-center",
    fontSize: 12,
    startNumber: 1,
    pages: "all",
  }),
  "rotate-pages": () => ({ degrees: 90, pages: "all" }),
  "crop-pages": () => ({ top: 0, right: 0, bottom: 0, left: 0, pages: "all" }),
  "delete-pages": () => ({ pages: "" }),
  "reorder-pages": () => ({ newOrder: "" }),
  flatten: () => ({}),
  compress: () => ({ level: "medium" }),
  password: () => ({ password: "" }),
  metadata: () => ({ title: "", author: "", subject: "", keywords: "" }),
  "search-replace": () => ({ search: "", replace: "", caseSensitive: false, replaceMode: "all" }),
  split: () => ({ method: "single", interval: 1, ranges: "" }),
  "merge-pdfs": () => ({ position: "end", afterPage: 1, files: [], imageFit: "native" }),
  "extract-tables": () => ({ pages: "all", format: "csv" }),
  "extract-images": () => ({ pages: "all", format: "png" }),
});

/** The fields an `add-page` step reads while they are still absent. */
export const ADD_PAGE_DEFAULTS = Object.freeze({ count: 1, position: "end", afterPage: 1, pageSize: "same" });

/**
 * A new default configuration for a step of `type`. Types without their
 * own fields (`add-page`, `ocr`, `digital-sign`) and unknown types get the
 * placement fields only. Every call answers an independent object.
 */
export function getDefaultConfig(type) {
  const build = Object.hasOwn(DEFAULT_CONFIGS, type) ? DEFAULT_CONFIGS[type] : placed;
  return build();
}

/** The steps of `steps` (a workflow, possibly absent) whose type is `type`, in order. */
export function stepsOfType(steps, type) {
  return (steps ?? []).filter((step) => step?.type === type);
}

/** The first step of `steps` whose type is `type`, or null. */
export function firstOfType(steps, type) {
  return (steps ?? []).find((step) => step?.type === type) ?? null;
}

/**
 * True when the captured content of `step` (its picture, or for a drawn
 * step its paths) is missing; false for a step without captured content.
 */
export function isContentMissing(step) {
  const content = STEP_TYPES[step?.type]?.content;
  if (!content) return false;
  const config = step.config ?? {};
  return !config[content.field] && !(content.drawn && config.paths?.length > 0);
}

/** True when `type` is a key of `STEP_TYPES`. */
export function isStepType(type) {
  return typeof type === "string" && Object.hasOwn(STEP_TYPES, type);
}

const ID_RANDOM_LENGTH = 9;
const ID_RADIX = 36;

/**
 * A new step id: "step_", the time in milliseconds, "_" and up to nine
 * base-36 characters of a random fraction. `now` and `random` are the
 * clock and source to use (the system's by default).
 */
export function generateStepId(now = Date.now(), random = Math.random()) {
  const suffix = random.toString(ID_RADIX).slice(2, 2 + ID_RANDOM_LENGTH);
  return `step_${now}_${suffix}`;
}
