// Validation that gates a workflow run: each step's own mistakes, the
// workflow-wide rules (single-instance steps, split last), and the alert
// text that refuses a run. Pure: the editor's facts come in through `env`:
//   totalPages  the document's page count (0 skips page checks)
//   csvData     the parsed CSV table {headers, rows}, or null
//   textBoxText(id), commentText(id)  the text of a placed element, or null
//                                     when no element has that id
//   engines     which engines the build carries (the page's switch by
//               default): a step whose work needs a missing one is refused
// No DOM, no window.

import { ENGINE_AVAILABILITY, MISSING_ENGINE_MESSAGES } from "../export/engine-seams.js";
import { findInvalidPages } from "../pages/page-ranges.js";
import { STEP_TYPES, ADD_PAGE_DEFAULTS, isContentMissing, stepsOfType } from "./step-types.js";
import {
  getStepConditionConfig,
  getConditionOperatorOptions,
  isOrderOperator,
  isValuelessOperator,
} from "./conditions.js";

/** Most pages one Add Page step adds (the panel's range). */
export const MAX_PAGES_TO_ADD = 100;

const MARKUP_TYPES = new Set(["add-highlight", "add-strikethrough", "add-underline"]);
const FIELD_TYPES = new Set(["text", "checkbox", "dropdown", "radio", "signature"]);
const IMAGE_FITS = new Set(["native", "fit-first", "fit-last"]);
const COMPRESSION_LEVELS = new Set(["none", "low", "medium", "high", "maximum"]);
const TABLE_FORMATS = new Set(["csv", "json"]);
const IMAGE_FORMATS = new Set(["png", "jpg"]);
const ROTATIONS = new Set([90, 180, 270]);
const FILE_SIZE_UNITS = new Set(["kb", "mb", "gb"]);
const SINGLE_INSTANCE_TYPES = Object.freeze([
  "add-watermark",
  "add-page-numbers",
  "compress",
  "password",
  "metadata",
  "flatten",
  "split",
  "add-page",
  "delete-pages",
  "crop-pages",
  "reorder-pages",
  "merge-pdfs",
]);
const PLACEMENT_MESSAGES = Object.freeze({
  "add-redact": "Place a redaction",
  "add-image": "Place image on page",
  "add-signature": "Place signature on page",
  "add-freehand": "Place drawing on page",
});

const isBlank = (value) => String(value ?? "").trim() === "";
const positive = (value) => Number.isFinite(Number(value)) && Number(value) > 0;
const notNegative = (value) => Number.isFinite(Number(value)) && Number(value) >= 0;
const atLeastOne = (value) => Number.isFinite(Number(value)) && Number(value) >= 1;
const isNumberText = (value) => !isBlank(value) && Number.isFinite(Number(value));
const orDefault = (value, fallback) => (value === undefined || value === null ? fallback : value);

function sizeChecks(config, messages, fields) {
  for (const [field, label] of fields) {
    if (!positive(config[field])) messages.push(`${label} must be greater than 0`);
  }
}

const WIDTH_HEIGHT = [
  ["width", "Width"],
  ["height", "Height"],
];

function variablesMessages(config, env, messages) {
  const table = env.csvData;
  if (isBlank(config.csvData)) messages.push("CSV data required");
  else if (!table || !table.headers?.length || !table.rows?.length)
    messages.push("CSV needs a header and at least one row");
  else if (table.headers.some((header) => isBlank(header))) messages.push("CSV headers cannot be empty");
}

function placedTexts(step, lookup) {
  if (typeof lookup !== "function") return [];
  return (step.elementIds ?? []).map((id) => lookup(id)).filter((text) => text !== null && text !== undefined);
}

function pagesMessages(config, total, messages) {
  if (total <= 0) return;
  if (isBlank(config.pages)) messages.push("Pages required");
  else {
    const invalid = findInvalidPages(config.pages, total);
    if (invalid.length > 0) messages.push(`Invalid page(s): ${invalid.join(", ")}`);
  }
}

function splitMessages(config, total, messages) {
  if (config.method === "interval" && !atLeastOne(config.interval)) messages.push("Split interval must be 1+");
  if (config.method !== "ranges") return;
  if (isBlank(config.ranges)) messages.push("Split ranges required");
  else if (total > 0) {
    const invalid = findInvalidPages(config.ranges, total);
    if (invalid.length > 0) messages.push(`Invalid range(s): ${invalid.join(", ")}`);
  }
}

function reorderMessages(config, total, messages) {
  if (isBlank(config.newOrder)) {
    messages.push("Page order required");
    return;
  }
  if (total <= 0) return;
  const numbers = String(config.newOrder)
    .split(",")
    .map((part) => Number.parseInt(part.trim(), 10))
    .filter((number) => !Number.isNaN(number));
  if (numbers.length === 0) {
    messages.push("Page order required");
    return;
  }
  const outside = numbers.filter((number) => number < 1 || number > total);
  if (outside.length > 0) messages.push(`Invalid page(s): ${outside.join(", ")}`);
  if (new Set(numbers).size !== numbers.length) messages.push("Duplicate page numbers in order");
}

function afterPageMessages(config, total, messages) {
  if (orDefault(config.position, ADD_PAGE_DEFAULTS.position) !== "after") return;
  const afterPage = orDefault(config.afterPage, ADD_PAGE_DEFAULTS.afterPage);
  if (!atLeastOne(afterPage)) messages.push("After page must be 1 or greater");
  else if (total > 0 && Number(afterPage) > total) messages.push(`After page must be 1-${total}`);
}

function conditionMessages(step, env, messages) {
  const condition = getStepConditionConfig(step, env.steps);
  if (!condition.enabled) return;
  const { field, operator, value } = condition;
  if (!getConditionOperatorOptions(field).some((option) => option.value === operator)) {
    messages.push("Invalid condition operator");
  }
  if (field === "csv") {
    const table = env.csvData;
    if (isBlank(condition.column)) messages.push("Condition column required");
    else if (table?.headers && !table.headers.includes(condition.column))
      messages.push("Condition column not found in CSV");
    else if (!table) messages.push("CSV data required for condition");
    if (!isValuelessOperator(operator) && isBlank(value)) messages.push("Condition value required");
    else if (isOrderOperator(operator) && !isNumberText(value)) messages.push("Condition value must be a number");
  } else if (field === "text_contains") {
    if (isBlank(value)) messages.push("Condition text required");
  } else if (field === "page_count" || field === "file_size") {
    if (isBlank(value)) messages.push("Condition value required");
    else if (!isNumberText(value)) messages.push("Condition value must be a number");
    if (field === "file_size" && !FILE_SIZE_UNITS.has(String(condition.unit ?? "").toLowerCase())) {
      messages.push("Invalid file size unit");
    }
  }
}

function placementMessage(step) {
  if (!STEP_TYPES[step.type]?.placesElements || (step.elementIds ?? []).length > 0 || isContentMissing(step))
    return null;
  if (MARKUP_TYPES.has(step.type)) return "Select text to apply";
  return PLACEMENT_MESSAGES[step.type] ?? "Insert on page";
}

const boxSizes = (config, { messages }) => sizeChecks(config, messages, WIDTH_HEIGHT);
const pagesOnly = (config, { total, messages }) => pagesMessages(config, total, messages);
const choice =
  (allowed, message) =>
  (config, { messages }) => {
    if (!allowed.has(config.format)) messages.push(message);
  };
const placedPicture =
  (missing) =>
  (config, { step, messages }) => {
    if (isContentMissing(step)) messages.push(missing);
    sizeChecks(config, messages, WIDTH_HEIGHT);
  };

/**
 * Each step type's own checks: `check(config, {step, env, total, messages})`
 * pushes its messages, in a fixed order (content, sizes and ranges, then
 * the type's settings); `engine(config)` names the engine its work needs
 * (redaction boxes, replaced text and compression), or null.
 */
export const STEP_VALIDATION = Object.freeze({
  "add-variables": { check: (config, { env, messages }) => variablesMessages(config, env, messages) },
  "add-text": {
    check: (config, { step, env, messages }) => {
      if (isBlank(config.text) && placedTexts(step, env.textBoxText).every(isBlank)) {
        messages.push("Text content required");
      }
    },
  },
  "add-field": {
    check: (config, { messages }) => {
      if (!FIELD_TYPES.has(config.fieldType)) messages.push("Invalid field type");
      sizeChecks(config, messages, WIDTH_HEIGHT);
    },
  },
  "add-table": {
    check: (config, { messages }) =>
      sizeChecks(config, messages, [["rows", "Rows"], ["cols", "Cols"], ...WIDTH_HEIGHT]),
  },
  "add-image": { check: placedPicture("Image missing") },
  "add-signature": { check: placedPicture("Signature missing") },
  "add-comment": {
    check: (config, { step, env, messages }) => {
      const texts = placedTexts(step, env.commentText);
      if (texts.length > 0 ? texts.some(isBlank) : isBlank(config.text)) messages.push("Comment text required");
    },
  },
  "add-rectangle": { check: shapeMessages },
  "add-circle": { check: shapeMessages },
  "add-line": { check: strokeMessages },
  "add-arrow": { check: strokeMessages },
  "add-highlight": { check: boxSizes },
  "add-strikethrough": { check: boxSizes },
  "add-underline": { check: boxSizes },
  "add-redact": { check: boxSizes, engine: () => "rectRedact" },
  "add-freehand": {
    check: (config, { step, messages }) => {
      if (isContentMissing(step)) messages.push("Drawing missing");
    },
  },
  "add-watermark": {
    check: (config, { total, messages }) => {
      pagesMessages(config, total, messages);
      if (isBlank(config.text)) messages.push("Watermark text required");
    },
  },
  "add-page-numbers": {
    check: (config, { total, messages }) => {
      pagesMessages(config, total, messages);
      if (!positive(config.fontSize)) messages.push("Font size must be greater than 0");
      if (!atLeastOne(config.startNumber)) messages.push("Start number must be 1 or greater");
    },
  },
  "rotate-pages": {
    check: (config, { total, messages }) => {
      pagesMessages(config, total, messages);
      if (!ROTATIONS.has(Number(config.degrees))) messages.push("Rotation must be 90, 180, or 270");
    },
  },
  "crop-pages": {
    check: (config, { total, messages }) => {
      pagesMessages(config, total, messages);
      for (const [field, label] of [
        ["top", "Top"],
        ["right", "Right"],
        ["bottom", "Bottom"],
        ["left", "Left"],
      ]) {
        if (!notNegative(config[field])) messages.push(`${label} must be 0 or greater`);
      }
    },
  },
  "delete-pages": { check: pagesOnly },
  "reorder-pages": { check: (config, { total, messages }) => reorderMessages(config, total, messages) },
  "add-page": {
    check: (config, { total, messages }) => {
      const count = orDefault(config.count, ADD_PAGE_DEFAULTS.count);
      if (!positive(count)) messages.push("Pages to add must be greater than 0");
      else if (Number(count) > MAX_PAGES_TO_ADD) messages.push(`Pages to add must be ${MAX_PAGES_TO_ADD} or fewer`);
      afterPageMessages(config, total, messages);
    },
  },
  flatten: {},
  compress: {
    check: (config, { messages }) => {
      if (!COMPRESSION_LEVELS.has(config.level)) messages.push("Invalid compression level");
    },
    engine: (config) => (config.level !== "none" ? "optimize" : null),
  },
  password: {
    check: (config, { messages }) => {
      if (isBlank(config.password)) messages.push("Password required");
    },
  },
  metadata: {},
  "search-replace": {
    check: (config, { messages }) => {
      if (String(config.search ?? "") === "") messages.push("Find text required");
    },
    engine: () => "textRewrite",
  },
  split: { check: (config, { total, messages }) => splitMessages(config, total, messages) },
  "merge-pdfs": {
    check: (config, { total, messages }) => {
      const files = Array.isArray(config.files) ? config.files : [];
      if (files.length === 0) messages.push("Select at least one file to merge");
      else if (files.some((file) => !file?.data)) messages.push("One or more merge files are missing data");
      if (!IMAGE_FITS.has(config.imageFit)) messages.push("Invalid image sizing option");
      afterPageMessages(config, total, messages);
    },
  },
  ocr: {},
  "digital-sign": {},
  "extract-tables": {
    check: (config, context) => {
      pagesOnly(config, context);
      choice(TABLE_FORMATS, "Invalid table format")(config, context);
    },
  },
  "extract-images": {
    check: (config, context) => {
      pagesOnly(config, context);
      choice(IMAGE_FORMATS, "Invalid image format")(config, context);
    },
  },
});

function shapeMessages(config, { messages }) {
  sizeChecks(config, messages, WIDTH_HEIGHT);
  if (isNumberText(config.borderWidth) && Number(config.borderWidth) < 0)
    messages.push("Border width must be 0 or greater");
}

function strokeMessages(config, { messages }) {
  if (!positive(config.strokeWidth)) messages.push("Stroke width must be greater than 0");
}

/**
 * The messages of one step, in a fixed order: the type's own checks, its
 * condition, a missing placement, and last an engine the build lacks.
 * `env` is described at the top of this module.
 */
export function getStepValidationErrors(step, env = {}) {
  const messages = [];
  const type = step?.type;
  const config = step?.config ?? {};
  const total = Math.max(0, Math.floor(Number(env.totalPages) || 0));
  const rules = Object.hasOwn(STEP_VALIDATION, type) ? STEP_VALIDATION[type] : {};
  rules.check?.(config, { step, env, total, messages });
  if (STEP_TYPES[type]?.conditioned !== false) conditionMessages(step, env, messages);
  const placement = placementMessage(step ?? {});
  if (placement) messages.push(placement);
  const engine = rules.engine?.(config) ?? null;
  if (engine && !(env.engines ?? ENGINE_AVAILABILITY)[engine]) messages.push(MISSING_ENGINE_MESSAGES[engine]);
  return messages;
}

function hasEnabledCondition(step, steps) {
  return getStepConditionConfig(step, steps).enabled === true;
}

/**
 * Every mistake of the workflow `steps` as {step, stepNumber, message}:
 * each step's own, in order; then the second and later steps of a
 * single-instance type unless both it and the type's first step are
 * conditioned; last a Split step that is not the final step.
 */
export function getAutomationValidationErrors(steps, env = {}) {
  const workflow = steps ?? [];
  const stepEnv = { ...env, steps: workflow };
  const record = (step, message) => ({ step, stepNumber: workflow.indexOf(step) + 1, message });
  const errors = workflow.flatMap((step) =>
    getStepValidationErrors(step, stepEnv).map((message) => record(step, message)),
  );
  for (const type of SINGLE_INSTANCE_TYPES) {
    const [first, ...later] = workflow.filter((step) => step?.type === type);
    for (const step of later) {
      if (hasEnabledCondition(step, workflow) && hasEnabledCondition(first, workflow)) continue;
      errors.push(record(step, `Only one ${STEP_TYPES[type].name} step can run without conditions`));
    }
  }
  const [split] = stepsOfType(workflow, "split");
  if (split && workflow.indexOf(split) !== workflow.length - 1) {
    errors.push(record(split, "Split PDF must be the last step in the workflow"));
  }
  return errors;
}

/** The alert that refuses a run with `errors`, or null when there are none. */
export function formatValidationAlert(errors) {
  if (!errors?.length) return null;
  const lines = errors.map(
    ({ step, stepNumber, message }) => `Step ${stepNumber} (${STEP_TYPES[step?.type]?.name ?? step?.type}): ${message}`,
  );
  return ["Fix these issues before generating:", ...lines].join("\n");
}
