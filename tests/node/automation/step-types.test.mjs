// Step types, their default configurations, step ids and the text steps' fonts.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const { STEP_TYPES, CATEGORY_LABELS, getDefaultConfig, generateStepId, isStepType } =
  await import("../../../public/js/automation/step-types.js");
const { AUTOMATION_FONT_OPTIONS, AUTOMATION_FONT_CSS, normalizeAutomationFontFamily, automationFontCss } =
  await import("../../../public/js/automation/automation-fonts.js");

describe("step types", () => {
  test("the 34 types come in menu order with their names, categories and element flags", () => {
    const expected = [
      ["add-variables", "Variables", "data", false],
      ["add-text", "Add Text", "insert", true],
      ["add-field", "Add Field", "insert", true],
      ["add-table", "Add Table", "insert", true],
      ["add-image", "Add Image", "insert", true],
      ["add-signature", "Add Signature", "insert", true],
      ["add-comment", "Add Comment", "insert", true],
      ["add-rectangle", "Rectangle", "shape", true],
      ["add-circle", "Circle", "shape", true],
      ["add-line", "Line", "shape", true],
      ["add-arrow", "Arrow", "shape", true],
      ["add-highlight", "Highlight", "markup", true],
      ["add-strikethrough", "Strikethrough", "markup", true],
      ["add-underline", "Underline", "markup", true],
      ["add-redact", "Redact", "markup", true],
      ["add-freehand", "Freehand Draw", "markup", true],
      ["add-watermark", "Add Watermark", "page", false],
      ["add-page-numbers", "Page Numbers", "page", false],
      ["rotate-pages", "Rotate Pages", "page", false],
      ["crop-pages", "Crop Pages", "page", false],
      ["delete-pages", "Delete Pages", "page", false],
      ["reorder-pages", "Reorder Pages", "page", false],
      ["add-page", "Add Page", "page", false],
      ["flatten", "Flatten PDF", "document", false],
      ["compress", "Compress", "document", false],
      ["password", "Password Protect", "document", false],
      ["metadata", "Set Metadata", "document", false],
      ["search-replace", "Find & Replace", "document", false],
      ["split", "Split PDF", "document", false],
      ["merge-pdfs", "Merge PDFs", "document", false],
      ["ocr", "OCR (Extract Text)", "document", false],
      ["digital-sign", "Digital Signature", "document", false],
      ["extract-tables", "Extract Tables", "extract", false],
      ["extract-images", "Extract Images", "extract", false],
    ];
    assert.deepEqual(
      Object.entries(STEP_TYPES).map(([key, type]) => [key, type.name, type.category, type.placesElements]),
      expected,
    );
    assert.deepEqual(
      Object.keys(STEP_TYPES).filter((key) => STEP_TYPES[key].desktopOnly),
      ["ocr"],
    );
    // The two combining marks are part of the icons, not lookalike letters.
    assert.deepEqual(
      [...STEP_TYPES["add-strikethrough"].icon].map((c) => c.codePointAt(0)),
      [0x53, 0x336],
    );
    assert.deepEqual(
      [...STEP_TYPES["add-underline"].icon].map((c) => c.codePointAt(0)),
      [0x55, 0x332],
    );
    assert.ok(Object.isFrozen(STEP_TYPES) && Object.isFrozen(STEP_TYPES.split));
  });

  test("every category but data has a label and every label a category", () => {
    const categories = new Set(Object.values(STEP_TYPES).map((type) => type.category));
    assert.deepEqual(Object.keys(CATEGORY_LABELS).sort(), [...categories].filter((c) => c !== "data").sort());
    assert.deepEqual(Object.values(CATEGORY_LABELS), ["Insert", "Shapes", "Markup", "Page", "Document", "Extract"]);
  });

  test("only the table's keys are step types", () => {
    for (const [value, known] of [
      ["split", true],
      ["toString", false],
      ["__proto__", false],
      ["", false],
      [null, false],
    ]) {
      assert.equal(isStepType(value), known, String(value));
    }
  });
});

describe("default configurations", () => {
  // [type, expected default]
  const base = { page: 1, x: 100, y: 100 };
  const cases = [
    ["add-variables", { csvData: "" }],
    [
      "add-text",
      {
        ...base,
        text: "",
        fontFamily: "helvetica",
        fontSize: 14,
        color: "#000000",
        bold: false,
        italic: false,
        underline: false,
      },
    ],
    ["add-field", { ...base, fieldType: "text", width: 150, height: 30, label: "" }],
    ["add-table", { ...base, rows: 3, cols: 3, width: 300, height: 150 }],
    ["add-image", { ...base, width: 200, height: 150, imageData: null }],
    ["add-signature", { ...base, width: 150, height: 50, signatureData: null }],
    ["add-comment", { ...base, text: "", author: "" }],
    ["add-circle", { ...base, width: 100, height: 80, borderColor: "#3498db", borderWidth: 2, fillColor: null }],
    ["add-arrow", { ...base, x2: 200, y2: 100, color: "#3498db", strokeWidth: 2 }],
    ["add-highlight", { ...base, width: 100, height: 20, color: "#ffff00" }],
    ["add-underline", { ...base, width: 100, height: 20, color: "#ff0000" }],
    ["add-redact", { ...base, width: 100, height: 20 }],
    ["add-freehand", { ...base, color: "#000000", strokeWidth: 3, paths: [], signatureData: null }],
    [
      "add-watermark",
      {
        text: "WATERMARK",
        opacity: 0.3,
        fontSize: 48,
        color: "#888888",
        position: "center",
        rotation: -45,
        pages: "all",
      },
    ],
    [
      "add-page-numbers",
      { format: "Page {n} of {total}", position: "bottom-center", fontSize: 12, startNumber: 1, pages: "all" },
    ],
    ["crop-pages", { top: 0, right: 0, bottom: 0, left: 0, pages: "all" }],
    ["delete-pages", { pages: "" }],
    ["flatten", {}],
    ["search-replace", { search: "", replace: "", caseSensitive: false, replaceMode: "all" }],
    ["split", { method: "single", interval: 1, ranges: "" }],
    ["merge-pdfs", { position: "end", afterPage: 1, files: [], imageFit: "native" }],
    ["extract-images", { pages: "all", format: "png" }],
    ["add-page", base],
    ["ocr", base],
    ["digital-sign", base],
  ];
  test("each type starts from its own fields", () => {
    for (const [type, expected] of cases) assert.deepEqual(getDefaultConfig(type), expected, type);
  });

  test("every call gives an independent object, lists included", () => {
    for (const type of Object.keys(STEP_TYPES)) {
      const first = getDefaultConfig(type);
      const second = getDefaultConfig(type);
      assert.notEqual(first, second, type);
      first.page = 99;
      first.csvData = "changed";
      assert.notEqual(getDefaultConfig(type).page, 99, type);
      assert.notEqual(getDefaultConfig(type).csvData, "changed", type);
    }
    getDefaultConfig("add-freehand").paths.push([1, 2]);
    getDefaultConfig("merge-pdfs").files.push({ name: "a.pdf" });
    assert.deepEqual(getDefaultConfig("add-freehand").paths, []);
    assert.deepEqual(getDefaultConfig("merge-pdfs").files, []);
  });
});

describe("step ids", () => {
  test("an id is step_, the time and up to nine base-36 characters", () => {
    assert.equal(generateStepId(1700000000000, 0.5), "step_1700000000000_i");
    assert.equal(generateStepId(12, 0.123456789), `step_12_${(0.123456789).toString(36).slice(2, 11)}`);
    const ids = Array.from({ length: 200 }, () => generateStepId());
    for (const id of ids) assert.match(id, /^step_\d+_[0-9a-z]{1,9}$/);
    assert.ok(new Set(ids).size > 190, "ids repeat");
  });
});

describe("automation fonts", () => {
  test("thirteen fonts, each key with its stack", () => {
    assert.equal(AUTOMATION_FONT_OPTIONS.length, 13);
    assert.deepEqual(
      AUTOMATION_FONT_OPTIONS.map((font) => font.key),
      [
        "helvetica",
        "arial",
        "timesnewroman",
        "courier",
        "georgia",
        "verdana",
        "calibri",
        "cambria",
        "garamond",
        "trebuchet",
        "lato",
        "opensans",
        "roboto",
      ],
    );
    assert.equal(AUTOMATION_FONT_CSS.timesnewroman, '"Times New Roman", Times, serif');
    assert.equal(AUTOMATION_FONT_CSS.courier, '"Courier New", Courier, monospace');
  });

  test("stored names are read as font keys", () => {
    // [stored name, key, CSS stack]
    const cases = [
      ["", "helvetica", "Helvetica, Arial, sans-serif"],
      [null, "helvetica", "Helvetica, Arial, sans-serif"],
      ["Times New Roman", "timesnewroman", '"Times New Roman", Times, serif'],
      ["TIMES", "timesnewroman", '"Times New Roman", Times, serif'],
      ["Courier New", "courier", '"Courier New", Courier, monospace'],
      [" Open\tSans ", "opensans", '"Open Sans", sans-serif'],
      ["roboto", "roboto", "Roboto, sans-serif"],
      ["Comic Sans MS", "comicsansms", "comicsansms"],
    ];
    for (const [stored, key, css] of cases) {
      assert.equal(normalizeAutomationFontFamily(stored), key, String(stored));
      assert.equal(automationFontCss(stored), css, String(stored));
    }
  });
});
