// Step conditions: effective settings, operators, summaries, the context
// of a generated document and whether each step runs in it.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const {
  getDefaultConditionConfig,
  getStepConditionConfig,
  getConditionOperatorOptions,
  getConditionSummary,
  buildAutomationConditionContext,
  evaluateStepCondition,
  getActiveAutomationSteps,
  CONDITION_FIELD_OPTIONS,
  getTotalPageCount,
  joinConditionDocumentText,
} = await import("../../../public/js/automation/conditions.js");

const VARIABLES = { id: "v", type: "add-variables", config: { csvData: "a\n1" }, elementIds: [] };
const conditioned = (condition, type = "compress") => ({
  id: `s_${Math.random()}`,
  type,
  config: { condition: { enabled: true, ...condition } },
  elementIds: [],
});
const MIB = 1048576;

describe("condition settings", () => {
  test("defaults, overlaid with what a step stores", () => {
    assert.deepEqual(getDefaultConditionConfig(), {
      enabled: false,
      field: "csv",
      column: "",
      operator: "equals",
      value: "",
      unit: "kb",
      caseSensitive: false,
    });
    assert.notEqual(getDefaultConditionConfig(), getDefaultConditionConfig());
    const step = conditioned({ column: "city", value: "Oslo" });
    assert.deepEqual(getStepConditionConfig(step, [VARIABLES, step]), {
      enabled: true,
      field: "csv",
      column: "city",
      operator: "equals",
      value: "Oslo",
      unit: "kb",
      caseSensitive: false,
    });
    assert.equal(getStepConditionConfig({ type: "flatten" }, []).enabled, false);
  });

  test("a csv condition reads, shows and runs as a page-count one without a Variables step", () => {
    const step = conditioned({ field: "csv", operator: "gt", value: "3" });
    assert.equal(getStepConditionConfig(step, [step]).field, "page_count");
    assert.equal(getStepConditionConfig(step, [VARIABLES, step]).field, "csv");
    assert.equal(getStepConditionConfig(step).field, "csv");
    assert.equal(getConditionSummary(step, [step]), "if pages > 3");
    assert.equal(evaluateStepCondition(step, { rowData: null, pageCount: 5 }, [step]), true);
    assert.equal(evaluateStepCondition(step, { rowData: null, pageCount: 2 }, [step]), false);
  });

  test("each field lists its operators in order; an unknown field gets the csv list", () => {
    const values = (field) => getConditionOperatorOptions(field).map((option) => `${option.value}:${option.label}`);
    assert.deepEqual(
      CONDITION_FIELD_OPTIONS.map((field) => field.label),
      ["CSV column", "Page count", "File size", "Document text"],
    );
    assert.deepEqual(values("page_count"), ["equals:=", "not_equals:!=", "gt:>", "gte:>=", "lt:<", "lte:<="]);
    assert.deepEqual(values("file_size"), values("page_count"));
    assert.deepEqual(values("text_contains"), ["contains:contains", "not_contains:does not contain"]);
    assert.equal(values("csv").length, 12);
    assert.deepEqual(values("nonsense"), values("csv"));
  });
});

describe("condition summaries", () => {
  // [condition, summary]
  const cases = [
    [{ enabled: false, field: "page_count", value: "3" }, ""],
    [{ field: "csv", column: "city", operator: "equals", value: "Oslo" }, "if city is Oslo"],
    [{ field: "csv", column: "", operator: "not_contains", value: "x" }, "if column does not contain x"],
    [{ field: "csv", column: "note", operator: "is_empty", value: "ignored" }, "if note is empty"],
    [{ field: "csv", column: "n", operator: "gte", value: "" }, "if n >="],
    [{ field: "csv", column: "n", operator: "weird", value: "1" }, "if n weird 1"],
    [{ field: "page_count", operator: "not_equals", value: "4" }, "if pages != 4"],
    [{ field: "page_count", operator: "lt", value: "" }, "if pages"],
    [{ field: "file_size", operator: "gt", value: "2", unit: "mb" }, "if size > 2MB"],
    [{ field: "file_size", operator: "gt", value: "2", unit: "TB" }, "if size > 2KB"],
    [{ field: "file_size", operator: "gt", value: "" }, "if size"],
    [{ field: "text_contains", operator: "contains", value: "Invoice" }, 'if text contains "Invoice"'],
    [{ field: "text_contains", operator: "not_contains", value: "" }, "if text does not contain"],
  ];
  test("each field's summary text", () => {
    for (const [condition, summary] of cases) {
      const step = conditioned(condition);
      assert.equal(getConditionSummary(step, [VARIABLES, step]), summary, JSON.stringify(condition));
    }
  });
});

describe("condition evaluation", () => {
  const row = Object.assign(Object.create(null), { city: "Oslo", blank: "   ", amount: "12.5", empty: "" });
  const context = { rowData: row, pageCount: 10, fileSizeBytes: 1.5 * MIB, documentText: "Invoice No. 42 for ACME" };
  // [condition, holds]
  const cases = [
    [{ enabled: false, field: "page_count", operator: "gt", value: "100" }, true],
    [{ field: "csv", column: "city", operator: "equals", value: "oslo" }, true],
    [{ field: "csv", column: "city", operator: "equals", value: "oslo", caseSensitive: true }, false],
    [{ field: "csv", column: "city", operator: "not_equals", value: "Bergen" }, true],
    [{ field: "csv", column: "city", operator: "contains", value: "" }, false],
    [{ field: "csv", column: "city", operator: "not_contains", value: "" }, true],
    [{ field: "csv", column: "city", operator: "contains", value: "sl" }, true],
    [{ field: "csv", column: "city", operator: "starts_with", value: "" }, false],
    [{ field: "csv", column: "city", operator: "starts_with", value: "OS" }, true],
    [{ field: "csv", column: "city", operator: "ends_with", value: "lo" }, true],
    [{ field: "csv", column: "blank", operator: "is_empty" }, true],
    [{ field: "csv", column: "missing", operator: "is_empty" }, true],
    [{ field: "csv", column: "city", operator: "is_not_empty" }, true],
    [{ field: "csv", column: "amount", operator: "gt", value: "12" }, true],
    [{ field: "csv", column: "amount", operator: "lte", value: "12" }, false],
    [{ field: "csv", column: "empty", operator: "lt", value: "1" }, true],
    [{ field: "csv", column: "city", operator: "gt", value: "1" }, false],
    [{ field: "csv", column: "amount", operator: "gt", value: "abc" }, false],
    [{ field: "csv", column: "city", operator: "unknown", value: "Oslo" }, false],
    [{ field: "csv", column: "", operator: "is_empty" }, false],
    [{ field: "csv", column: "toString", operator: "is_empty" }, true],
    [{ field: "page_count", operator: "equals", value: "10" }, true],
    [{ field: "page_count", operator: "gte", value: "11" }, false],
    [{ field: "page_count", operator: "lt", value: "x" }, false],
    [{ field: "page_count", operator: "lt", value: "" }, false],
    [{ field: "page_count", operator: "contains", value: "1" }, false],
    [{ field: "file_size", operator: "gt", value: "1", unit: "mb" }, true],
    [{ field: "file_size", operator: "lt", value: "2", unit: "MB" }, true],
    [{ field: "file_size", operator: "equals", value: "1536", unit: "kb" }, true],
    [{ field: "file_size", operator: "equals", value: "1536", unit: "furlongs" }, true],
    [{ field: "file_size", operator: "gt", value: "0.001", unit: "gb" }, true],
    [{ field: "text_contains", operator: "contains", value: "acme" }, true],
    [{ field: "text_contains", operator: "contains", value: "acme", caseSensitive: true }, false],
    [{ field: "text_contains", operator: "not_contains", value: "Receipt" }, true],
    [{ field: "something_else", operator: "equals", value: "1" }, true],
  ];
  test("each field and operator on one document", () => {
    for (const [condition, holds] of cases) {
      const step = conditioned(condition);
      assert.equal(evaluateStepCondition(step, context, [VARIABLES, step]), holds, JSON.stringify(condition));
    }
  });

  test("a csv condition never holds without a row", () => {
    const step = conditioned({ field: "csv", column: "city", operator: "is_empty" });
    assert.equal(evaluateStepCondition(step, { ...context, rowData: null }, [VARIABLES, step]), false);
  });
});

describe("the context and the active steps", () => {
  test("document text is read only when an enabled text condition needs it", () => {
    let reads = 0;
    const editor = {
      pageCount: 3,
      fileSizeBytes: 2048,
      readDocumentText: () => {
        reads += 1;
        return "Hello world";
      },
    };
    const pageStep = conditioned({ field: "page_count", operator: "gt", value: "1" });
    const disabledText = {
      type: "flatten",
      config: { condition: { enabled: false, field: "text_contains", value: "x" } },
    };
    assert.deepEqual(buildAutomationConditionContext([pageStep, disabledText], null, editor), {
      rowData: null,
      pageCount: 3,
      fileSizeBytes: 2048,
      documentText: "",
    });
    assert.equal(reads, 0);
    const textStep = conditioned({ field: "text_contains", operator: "contains", value: "world" });
    assert.equal(buildAutomationConditionContext([textStep], null, editor).documentText, "Hello world");
    assert.equal(reads, 1);
    assert.deepEqual(buildAutomationConditionContext([], undefined, {}), {
      rowData: null,
      pageCount: 0,
      fileSizeBytes: 0,
      documentText: "",
    });
  });

  test("the steps whose conditions hold, in order, per row", () => {
    const always = { id: "always", type: "flatten", config: {}, elementIds: [] };
    const oslo = conditioned({ field: "csv", column: "city", operator: "equals", value: "Oslo" }, "add-watermark");
    const long = conditioned({ field: "page_count", operator: "gte", value: "5" }, "password");
    const steps = [VARIABLES, always, oslo, long];
    const editor = { pageCount: 4, fileSizeBytes: 100 };
    const forRow = (city) => getActiveAutomationSteps(steps, Object.assign(Object.create(null), { city }), editor);
    assert.deepEqual(
      forRow("Oslo").steps.map((step) => step.id),
      ["v", "always", oslo.id],
    );
    assert.deepEqual(
      forRow("Rome").steps.map((step) => step.id),
      ["v", "always"],
    );
    assert.equal(forRow("Rome").context.pageCount, 4);
    assert.deepEqual(
      getActiveAutomationSteps(steps, null, { pageCount: 9 }).steps.map((step) => step.id),
      ["v", "always", long.id],
    );
  });
});

describe("the editor's figures", () => {
  test("the page count prefers the page boxes, then the rendered document, then the PDF library's", () => {
    // [sources, count]
    const cases = [
      [{ pageBoxCount: 3, renderedPageCount: 5, libraryPageCount: 7 }, 3],
      [{ pageBoxCount: 0, renderedPageCount: 5, libraryPageCount: 7 }, 5],
      [{ renderedPageCount: NaN, libraryPageCount: 7 }, 7],
      [{}, 0],
      [undefined, 0],
    ];
    for (const [sources, count] of cases) assert.equal(getTotalPageCount(sources), count, JSON.stringify(sources));
  });

  test("the document text skips edited spans and joins the rest with blanks", () => {
    const pages = [
      [{ text: "Invoice" }, { text: "OLD", edited: true }, { text: "No. 42" }],
      [],
      [{ text: " for " }, { text: "ACME" }],
    ];
    assert.equal(joinConditionDocumentText(pages), "Invoice No. 42  for  ACME");
    assert.equal(joinConditionDocumentText([]), "");
    const step = conditioned({ field: "text_contains", operator: "contains", value: "old" });
    const context = buildAutomationConditionContext([step], null, {
      readDocumentText: () => joinConditionDocumentText(pages),
    });
    assert.equal(evaluateStepCondition(step, context, [step]), false);
  });
});
