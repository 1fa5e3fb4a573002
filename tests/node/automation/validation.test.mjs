// Validation of workflow steps and of whole workflows, the run-refusal
// alert, and the page lists steps share (through the page-range
// helpers the validation imports).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { assertWithinBaseline } from "../support/timing.mjs";

const { getStepValidationErrors, getAutomationValidationErrors, formatValidationAlert } =
  await import("../../../public/js/automation/validation.js");
const { MISSING_ENGINE_MESSAGES } = await import("../../../public/js/export/engine-seams.js");
const { getDefaultConfig } = await import("../../../public/js/automation/step-types.js");
const { parseCSV } = await import("../../../public/js/automation/csv.js");
const { findInvalidPages, parsePageRangeIndices, resolvePageSpecIndices } =
  await import("../../../public/js/pages/page-ranges.js");

let counter = 0;
function step(type, config = {}, elementIds = []) {
  counter += 1;
  return { id: `step_${counter}`, type, config: { ...getDefaultConfig(type), ...config }, elementIds };
}
const placed = (type, config = {}) => step(type, config, ["el_1"]);
const TEN_PAGES = { totalPages: 10 };
const CSV = parseCSV("name,city\nAda,Oslo");

describe("page lists that steps share", () => {
  // [page list, invalid entries, selected 0-based indices] on ten pages
  const cases = [
    ["5-3", [], [2, 3, 4]],
    [" ALL ", [], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ["2,2,x", ["x"], [1]],
    ["0-3", ["0-3"], [0, 1, 2]],
  ];
  test("validation and application agree with the helpers", () => {
    for (const [pages, invalid, indices] of cases) {
      assert.deepEqual(findInvalidPages(pages, 10), invalid, pages);
      assert.deepEqual(parsePageRangeIndices(pages, 10), indices, pages);
      assert.deepEqual(resolvePageSpecIndices(pages, 10), indices, pages);
      const messages = getStepValidationErrors(step("rotate-pages", { pages }), TEN_PAGES);
      assert.deepEqual(messages, invalid.length ? [`Invalid page(s): ${invalid.join(", ")}`] : [], pages);
    }
  });

  test("a huge range is cut to the document and answers at once", () => {
    assert.deepEqual(parsePageRangeIndices("1-999999999", 10).length, 10);
    assert.deepEqual(getStepValidationErrors(step("delete-pages", { pages: "1-999999999" }), TEN_PAGES), [
      "Invalid page(s): 1-999999999",
    ]);
    // As quick as the document's own range: never walked to its end.
    assertWithinBaseline(
      assert,
      () => {
        parsePageRangeIndices("1-999999999", 10);
        getStepValidationErrors(step("delete-pages", { pages: "1-999999999" }), TEN_PAGES);
      },
      () => {
        parsePageRangeIndices("1-10", 10);
        getStepValidationErrors(step("delete-pages", { pages: "1-10" }), TEN_PAGES);
      },
      { label: "a huge range" },
    );
  });
});

describe("step validation", () => {
  // [step, env, messages in order]
  const cases = [
    ["empty CSV", step("add-variables"), {}, ["CSV data required"]],
    [
      "header only",
      step("add-variables", { csvData: "a,b" }),
      { csvData: parseCSV("a,b") },
      ["CSV needs a header and at least one row"],
    ],
    [
      "blank header",
      step("add-variables", { csvData: "a,,b\n1,2,3" }),
      { csvData: parseCSV("a,,b\n1,2,3") },
      ["CSV headers cannot be empty"],
    ],
    ["valid CSV", step("add-variables", { csvData: "name,city\nAda,Oslo" }), { csvData: CSV }, []],
    ["text unplaced", step("add-text"), {}, ["Text content required", "Insert on page"]],
    ["text in its box", placed("add-text"), { textBoxText: (id) => (id === "el_1" ? "Hello" : null) }, []],
    ["text box blank", placed("add-text"), { textBoxText: () => "  " }, ["Text content required"]],
    [
      "comment placed blank",
      placed("add-comment", { text: "set" }),
      { commentText: () => " " },
      ["Comment text required"],
    ],
    ["comment unplaced", step("add-comment", { text: "Note" }), {}, ["Insert on page"]],
    [
      "signature missing",
      step("add-signature", { width: 0 }),
      {},
      ["Signature missing", "Width must be greater than 0"],
    ],
    [
      "image sizes",
      placed("add-image", { imageData: "data:", width: "x", height: -1 }),
      {},
      ["Width must be greater than 0", "Height must be greater than 0"],
    ],
    ["image unplaced", step("add-image", { imageData: "data:" }), {}, ["Place image on page"]],
    ["drawing missing", step("add-freehand"), {}, ["Drawing missing"]],
    ["drawing unplaced", step("add-freehand", { paths: [[0, 0]] }), {}, ["Place drawing on page"]],
    ["find empty", step("search-replace"), {}, ["Find text required"]],
    ["split interval", step("split", { method: "interval", interval: 0 }), {}, ["Split interval must be 1+"]],
    ["split ranges blank", step("split", { method: "ranges" }), TEN_PAGES, ["Split ranges required"]],
    [
      "split ranges invalid",
      step("split", { method: "ranges", ranges: "1-3, 12, x" }),
      TEN_PAGES,
      ["Invalid range(s): 12, x"],
    ],
    ["split ranges no document", step("split", { method: "ranges", ranges: "12" }), {}, []],
    ["order blank", step("reorder-pages"), TEN_PAGES, ["Page order required"]],
    ["order letters", step("reorder-pages", { newOrder: "a, b" }), TEN_PAGES, ["Page order required"]],
    ["order outside", step("reorder-pages", { newOrder: "0,2,11" }), TEN_PAGES, ["Invalid page(s): 0, 11"]],
    [
      "order duplicate",
      step("reorder-pages", { newOrder: "3,1,3" }),
      { totalPages: 3 },
      ["Duplicate page numbers in order"],
    ],
    ["pages blank", step("delete-pages"), TEN_PAGES, ["Pages required"]],
    ["pages without document", step("delete-pages"), {}, []],
    [
      "table sizes",
      placed("add-table", { rows: 0, cols: "", width: 1, height: 1 }),
      {},
      ["Rows must be greater than 0", "Cols must be greater than 0"],
    ],
    [
      "field type",
      placed("add-field", { fieldType: "slider", height: 0 }),
      {},
      ["Invalid field type", "Height must be greater than 0"],
    ],
    ["border width", placed("add-rectangle", { borderWidth: -1 }), {}, ["Border width must be 0 or greater"]],
    ["stroke width", placed("add-arrow", { strokeWidth: 0 }), {}, ["Stroke width must be greater than 0"]],
    [
      "markup unplaced",
      step("add-strikethrough", { width: 0 }),
      {},
      ["Width must be greater than 0", "Select text to apply"],
    ],
    ["redaction unplaced", step("add-redact"), {}, ["Place a redaction"]],
    ["shape unplaced", step("add-circle"), {}, ["Insert on page"]],
    [
      "watermark",
      step("add-watermark", { text: " ", pages: "11" }),
      TEN_PAGES,
      ["Invalid page(s): 11", "Watermark text required"],
    ],
    [
      "page numbers",
      step("add-page-numbers", { fontSize: 0, startNumber: 0 }),
      {},
      ["Font size must be greater than 0", "Start number must be 1 or greater"],
    ],
    ["rotation", step("rotate-pages", { degrees: 45 }), {}, ["Rotation must be 90, 180, or 270"]],
    ["rotation as text", step("rotate-pages", { degrees: "180" }), {}, []],
    [
      "crop margins",
      step("crop-pages", { top: -1, left: "x" }),
      {},
      ["Top must be 0 or greater", "Left must be 0 or greater"],
    ],
    ["add page default", step("add-page"), {}, []],
    ["add page none", step("add-page", { count: 0 }), {}, ["Pages to add must be greater than 0"]],
    ["add page too many", step("add-page", { count: 101 }), {}, ["Pages to add must be 100 or fewer"]],
    [
      "add page after 0",
      step("add-page", { position: "after", afterPage: 0 }),
      TEN_PAGES,
      ["After page must be 1 or greater"],
    ],
    [
      "add page after end",
      step("add-page", { position: "after", afterPage: 11 }),
      TEN_PAGES,
      ["After page must be 1-10"],
    ],
    [
      "merge nothing",
      step("merge-pdfs", { imageFit: "stretch" }),
      {},
      ["Select at least one file to merge", "Invalid image sizing option"],
    ],
    [
      "merge no data",
      step("merge-pdfs", { files: [{ name: "a.pdf", data: null }] }),
      {},
      ["One or more merge files are missing data"],
    ],
    [
      "merge after",
      step("merge-pdfs", { files: [{ name: "a.pdf", data: new Uint8Array(1) }], position: "after", afterPage: 20 }),
      TEN_PAGES,
      ["After page must be 1-10"],
    ],
    ["compress level", step("compress", { level: "ultra" }), {}, ["Invalid compression level"]],
    ["password", step("password", { password: " " }), {}, ["Password required"]],
    ["table format", step("extract-tables", { format: "xml" }), {}, ["Invalid table format"]],
    ["image format", step("extract-images", { format: "gif" }), {}, ["Invalid image format"]],
  ];
  test("each type's messages, in order", () => {
    for (const [name, subject, env, messages] of cases)
      assert.deepEqual(getStepValidationErrors(subject, env), messages, name);
  });
});

describe("condition validation", () => {
  const VARIABLES = step("add-variables", { csvData: "name,city\nAda,Oslo" });
  // [condition, with CSV data, messages]
  const cases = [
    [{ field: "text_contains", operator: "gt", value: "x" }, true, ["Invalid condition operator"]],
    [{ field: "csv", column: "", value: "x" }, true, ["Condition column required"]],
    [{ field: "csv", column: "age", value: "x" }, true, ["Condition column not found in CSV"]],
    [{ field: "csv", column: "city", value: "x" }, false, ["CSV data required for condition"]],
    [{ field: "csv", column: "city", value: " " }, true, ["Condition value required"]],
    [{ field: "csv", column: "city", operator: "is_empty" }, true, []],
    [{ field: "csv", column: "city", operator: "lt", value: "ten" }, true, ["Condition value must be a number"]],
    [{ field: "text_contains", operator: "contains", value: "" }, true, ["Condition text required"]],
    [{ field: "page_count", operator: "gt", value: "" }, true, ["Condition value required"]],
    [{ field: "page_count", operator: "gt", value: "many" }, true, ["Condition value must be a number"]],
    [{ field: "file_size", operator: "gt", value: "2", unit: "MB" }, true, []],
    [{ field: "file_size", operator: "gt", value: "2", unit: "tb" }, true, ["Invalid file size unit"]],
  ];
  test("an enabled condition's mistakes", () => {
    for (const [condition, withCsv, messages] of cases) {
      const subject = step("flatten", { condition: { enabled: true, operator: "equals", ...condition } });
      const errors = getAutomationValidationErrors([VARIABLES, subject], { csvData: withCsv ? CSV : null })
        .filter((error) => error.step === subject)
        .map((error) => error.message);
      assert.deepEqual(errors, messages, JSON.stringify(condition));
    }
  });

  test("a disabled condition is not checked", () => {
    const subject = step("flatten", { condition: { enabled: false, field: "csv", column: "" } });
    assert.deepEqual(getAutomationValidationErrors([subject], {}), []);
  });
});

describe("workflow validation and the refusal alert", () => {
  const compress = (condition) =>
    step(
      "compress",
      condition ? { condition: { enabled: true, field: "page_count", operator: "gt", value: "1" } } : {},
    );

  test("single-instance steps need conditions on both the first and the later one", () => {
    const rule = "Only one Compress step can run without conditions";
    const numbers = (steps) =>
      getAutomationValidationErrors(steps, {}).map((error) => `${error.stepNumber}:${error.message}`);
    assert.deepEqual(numbers([compress(true), compress(true)]), []);
    assert.deepEqual(numbers([compress(true), compress(false)]), [`2:${rule}`]);
    assert.deepEqual(numbers([compress(false), compress(true)]), [`2:${rule}`]);
    assert.deepEqual(numbers([compress(false), compress(false), compress(false)]), [`2:${rule}`, `3:${rule}`]);
    assert.deepEqual(numbers([step("metadata"), step("metadata")]), [
      "2:Only one Set Metadata step can run without conditions",
    ]);
    assert.deepEqual(
      numbers([step("flatten"), step("search-replace", { search: "a" }), step("search-replace", { search: "b" })]),
      [],
    );
  });

  test("own messages first, then the workflow rules, and split must be last", () => {
    const split = step("split");
    const steps = [step("password"), split, step("flatten"), step("flatten")];
    const errors = getAutomationValidationErrors(steps, TEN_PAGES);
    assert.deepEqual(
      errors.map(({ stepNumber, message }) => [stepNumber, message]),
      [
        [1, "Password required"],
        [4, "Only one Flatten PDF step can run without conditions"],
        [2, "Split PDF must be the last step in the workflow"],
      ],
    );
    assert.equal(errors[2].step, split);
    assert.deepEqual(getAutomationValidationErrors([step("flatten"), step("split")], {}), []);
  });

  test("the alert lists every record; a clean workflow gets none", () => {
    const steps = [
      step("add-variables"),
      step("add-text", { text: "Hi" }),
      step("rotate-pages", { degrees: 10, pages: "0" }),
    ];
    const alert = formatValidationAlert(getAutomationValidationErrors(steps, TEN_PAGES));
    assert.equal(
      alert,
      [
        "Fix these issues before generating:",
        "Step 1 (Variables): CSV data required",
        "Step 2 (Add Text): Insert on page",
        "Step 3 (Rotate Pages): Invalid page(s): 0",
        "Step 3 (Rotate Pages): Rotation must be 90, 180, or 270",
      ].join("\n"),
    );
    assert.equal(formatValidationAlert(getAutomationValidationErrors([step("flatten")], TEN_PAGES)), null);
  });
});

describe("steps whose engine the build lacks", () => {
  const without = (key) => ({
    ...TEN_PAGES,
    engines: { textRewrite: true, rectRedact: true, optimize: true, [key]: false },
  });
  const cases = [
    ["a redaction step without the redaction engine", placed("add-redact"), "rectRedact"],
    ["a find-and-replace step without the text-rewrite engine", step("search-replace", { search: "a" }), "textRewrite"],
    ["a compress step without the optimizer", step("compress", { level: "high" }), "optimize"],
  ];
  for (const [label, subject, key] of cases) {
    test(`${label} is refused with the export's wording`, () => {
      assert.deepEqual(getStepValidationErrors(subject, without(key)), [MISSING_ENGINE_MESSAGES[key]]);
      assert.deepEqual(getStepValidationErrors(subject, TEN_PAGES), []);
    });
  }

  test("compression level none needs no optimizer, and other engines missing do not matter", () => {
    assert.deepEqual(getStepValidationErrors(step("compress", { level: "none" }), without("optimize")), []);
    assert.deepEqual(getStepValidationErrors(placed("add-redact"), without("optimize")), []);
  });
});
