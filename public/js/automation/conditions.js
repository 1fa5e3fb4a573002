// Run conditions of workflow steps: their effective settings, operator
// lists, summary text, and whether a step runs for one generated document.
// Pure: the editor's figures (page count, file size, document text) come
// in as arguments. No DOM, no window.

import { firstOfType } from "./step-types.js";

/** The settings of a step condition before any is stored. */
export function getDefaultConditionConfig() {
  return { enabled: false, field: "csv", column: "", operator: "equals", value: "", unit: "kb", caseSensitive: false };
}

const op = (value, label) => Object.freeze({ value, label });

const NUMBER_OPERATORS = Object.freeze([
  op("equals", "="),
  op("not_equals", "!="),
  op("gt", ">"),
  op("gte", ">="),
  op("lt", "<"),
  op("lte", "<="),
]);

const CSV_OPERATORS = Object.freeze([
  op("equals", "is"),
  op("not_equals", "is not"),
  op("contains", "contains"),
  op("not_contains", "does not contain"),
  op("starts_with", "starts with"),
  op("ends_with", "ends with"),
  op("is_empty", "is empty"),
  op("is_not_empty", "is not empty"),
  op("gt", ">"),
  op("gte", ">="),
  op("lt", "<"),
  op("lte", "<="),
]);

const TEXT_OPERATORS = Object.freeze([op("contains", "contains"), op("not_contains", "does not contain")]);

/** The condition fields, in menu order, with their operators. */
export const CONDITION_FIELD_OPTIONS = Object.freeze([
  Object.freeze({ value: "csv", label: "CSV column", operators: CSV_OPERATORS }),
  Object.freeze({ value: "page_count", label: "Page count", operators: NUMBER_OPERATORS }),
  Object.freeze({ value: "file_size", label: "File size", operators: NUMBER_OPERATORS }),
  Object.freeze({ value: "text_contains", label: "Document text", operators: TEXT_OPERATORS }),
]);

/** Bytes per file-size unit, with the unit's label. */
export const FILE_SIZE_UNIT_DIVISORS = Object.freeze({
  kb: Object.freeze({ label: "KB", divisor: 1024 }),
  mb: Object.freeze({ label: "MB", divisor: 1048576 }),
  gb: Object.freeze({ label: "GB", divisor: 1073741824 }),
});

const VALUELESS_OPERATORS = new Set(["is_empty", "is_not_empty"]);
const ORDER_OPERATORS = new Set(["gt", "gte", "lt", "lte"]);

/** True when `operator` needs no value to compare with. */
export function isValuelessOperator(operator) {
  return VALUELESS_OPERATORS.has(operator);
}

/** True when `operator` orders numbers. */
export function isOrderOperator(operator) {
  return ORDER_OPERATORS.has(operator);
}

/** The operators of a condition field; the csv list for any other field. */
export function getConditionOperatorOptions(field) {
  const option = CONDITION_FIELD_OPTIONS.find((candidate) => candidate.value === field);
  return (option ?? CONDITION_FIELD_OPTIONS[0]).operators;
}

/** The known unit key of a stored unit (any case); anything else reads as kb. */
export function fileSizeUnitKey(unit) {
  const key = String(unit ?? "").toLowerCase();
  return Object.hasOwn(FILE_SIZE_UNIT_DIVISORS, key) ? key : "kb";
}

function hasVariablesStep(steps) {
  return firstOfType(steps, "add-variables") !== null;
}

/**
 * The effective condition of `step`: the defaults overlaid with what it
 * stores. A csv condition reads as a page-count one while `steps` (the
 * workflow) holds no Variables step; without a workflow list it is kept.
 */
export function getStepConditionConfig(step, steps) {
  const stored = step?.config?.condition;
  const condition = { ...getDefaultConditionConfig(), ...(stored && typeof stored === "object" ? stored : {}) };
  if (condition.field === "csv" && Array.isArray(steps) && !hasVariablesStep(steps)) condition.field = "page_count";
  return condition;
}

function operatorLabel(condition) {
  const found = getConditionOperatorOptions(condition.field).find((option) => option.value === condition.operator);
  return found ? found.label : String(condition.operator);
}

/** The summary of a step's condition ("if pages > 3"), empty while it is disabled. */
export function getConditionSummary(step, steps) {
  const condition = getStepConditionConfig(step, steps);
  if (!condition.enabled) return "";
  const label = operatorLabel(condition);
  const value = String(condition.value ?? "");
  switch (condition.field) {
    case "csv": {
      const column = String(condition.column ?? "") || "column";
      const shown = !isValuelessOperator(condition.operator) && value !== "" ? ` ${value}` : "";
      return `if ${column} ${label}${shown}`;
    }
    case "page_count":
      return value !== "" ? `if pages ${label} ${value}` : "if pages";
    case "file_size": {
      const unit = FILE_SIZE_UNIT_DIVISORS[fileSizeUnitKey(condition.unit)].label;
      return value !== "" ? `if size ${label} ${value}${unit}` : "if size";
    }
    case "text_contains":
      return value !== "" ? `if text ${label} "${value}"` : `if text ${label}`;
    default:
      return "";
  }
}

/**
 * The document's page count for automation: the page boxes shown in the
 * editor; when there are none, the rendering library's document, else the
 * PDF library's document, else 0.
 */
export function getTotalPageCount({ pageBoxCount = 0, renderedPageCount = 0, libraryPageCount = 0 } = {}) {
  for (const count of [pageBoxCount, renderedPageCount, libraryPageCount]) {
    if (Number.isFinite(count) && count > 0) return count;
  }
  return 0;
}

/**
 * The document text that text conditions search: every span of every
 * page's text layer in order, spans marked as edited skipped, each followed
 * by one blank, the whole trimmed. `pages` lists each page's spans as
 * {text, edited}.
 */
export function joinConditionDocumentText(pages) {
  let text = "";
  for (const spans of pages ?? []) {
    for (const span of spans ?? []) {
      if (!span?.edited) text += `${span?.text ?? ""} `;
    }
  }
  return text.trim();
}

function usesDocumentText(steps) {
  return (steps ?? []).some((step) => {
    const condition = getStepConditionConfig(step, steps);
    return condition.enabled && condition.field === "text_contains";
  });
}

/**
 * The facts the conditions of one generated document are judged on.
 * `editor` supplies `pageCount`, `fileSizeBytes` and `readDocumentText()`;
 * the text is read only when an enabled condition of `steps` needs it.
 */
export function buildAutomationConditionContext(steps, rowData, editor = {}) {
  const pageCount = Number(editor.pageCount) || 0;
  const fileSizeBytes = Number(editor.fileSizeBytes) || 0;
  const needsText = usesDocumentText(steps) && typeof editor.readDocumentText === "function";
  return {
    rowData: rowData ?? null,
    pageCount,
    fileSizeBytes,
    documentText: needsText ? String(editor.readDocumentText()) : "",
  };
}

function compareNumbers(actual, operator, expectedText) {
  const expected = Number(expectedText);
  if (String(expectedText ?? "").trim() === "" || !Number.isFinite(expected)) return false;
  switch (operator) {
    case "equals":
      return actual === expected;
    case "not_equals":
      return actual !== expected;
    case "gt":
      return actual > expected;
    case "gte":
      return actual >= expected;
    case "lt":
      return actual < expected;
    case "lte":
      return actual <= expected;
    default:
      return false;
  }
}

function compareTexts(actualText, operator, expectedText, caseSensitive) {
  const fold = (text) => (caseSensitive ? text : text.toLowerCase());
  const actual = fold(String(actualText ?? ""));
  const expected = fold(String(expectedText ?? ""));
  switch (operator) {
    case "equals":
      return actual === expected;
    case "not_equals":
      return actual !== expected;
    case "contains":
      return expected !== "" && actual.includes(expected);
    case "not_contains":
      return expected === "" || !actual.includes(expected);
    case "starts_with":
      return expected !== "" && actual.startsWith(expected);
    case "ends_with":
      return expected !== "" && actual.endsWith(expected);
    case "is_empty":
      return actual.trim() === "";
    case "is_not_empty":
      return actual.trim() !== "";
    case "gt":
    case "gte":
    case "lt":
    case "lte":
      return compareNumbers(actual.trim() === "" ? 0 : Number(actual), operator, expectedText);
    default:
      return false;
  }
}

function rowValue(rowData, column) {
  return Object.hasOwn(rowData, column) ? rowData[column] : "";
}

/**
 * Whether `step` runs in `context` (from `buildAutomationConditionContext`).
 * A missing or disabled condition holds; a csv condition without a row or
 * column does not. `steps`, the workflow, decides how a csv condition
 * reads (see `getStepConditionConfig`).
 */
export function evaluateStepCondition(step, context, steps) {
  const condition = getStepConditionConfig(step, steps);
  if (!condition.enabled) return true;
  const { operator, value, caseSensitive } = condition;
  switch (condition.field) {
    case "csv": {
      const column = String(condition.column ?? "");
      if (!context?.rowData || column === "") return false;
      return compareTexts(rowValue(context.rowData, column), operator, value, caseSensitive);
    }
    case "page_count":
      return compareNumbers(Number(context?.pageCount) || 0, operator, value);
    case "file_size": {
      const { divisor } = FILE_SIZE_UNIT_DIVISORS[fileSizeUnitKey(condition.unit)];
      return compareNumbers((Number(context?.fileSizeBytes) || 0) / divisor, operator, value);
    }
    case "text_contains":
      return compareTexts(context?.documentText, operator, value, caseSensitive);
    default:
      return true;
  }
}

/**
 * The steps of `steps` whose conditions hold for `rowData`, in workflow
 * order, with the context they were judged on.
 */
export function getActiveAutomationSteps(steps, rowData, editor) {
  const workflow = steps ?? [];
  const context = buildAutomationConditionContext(workflow, rowData, editor);
  return { steps: workflow.filter((step) => evaluateStepCondition(step, context, workflow)), context };
}
