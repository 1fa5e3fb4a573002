// The Inspect & Codes answers built from the editor's own data: the form's
// values and JSON Schema, the recognised blocks, and the code scan's page
// walk with its warnings.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const { counted, formSchemaOf, formValuesOf, ocrBlockReport, scanPagesForCodes } =
  await import("../../../public/js/inspection/reports.js");

const REPORT = {
  fields: [
    { name: "Name", kind: "text", value: "Ada", options: [], required: true, source: "acroform" },
    { name: "Agree", kind: "checkbox", value: true, options: [], required: false, source: "acroform" },
    { name: "Colour", kind: "dropdown", value: "Red", options: ["Red", "Blue"], required: true, source: "acroform" },
    { name: "__proto__", kind: "text", value: "x", options: [], required: false, source: "acroform" },
  ],
};

describe("form answers", () => {
  test("the values map each field's name to its value, a field named __proto__ included", () => {
    const values = formValuesOf(REPORT);
    assert.deepEqual(Object.keys(values), ["Name", "Agree", "Colour", "__proto__"]);
    assert.equal(values.Colour, "Red");
    assert.equal(Object.getPrototypeOf(values), Object.prototype);
    assert.equal(JSON.parse(JSON.stringify(values)).__proto__, "x");
  });

  test("the schema: booleans for check boxes, three ways for options, text or null otherwise", () => {
    const schema = formSchemaOf(REPORT);
    assert.equal(schema.$schema, "https://json-schema.org/draft/2020-12/schema");
    assert.deepEqual(
      [schema.title, schema.type, schema.additionalProperties],
      ["Quillspan Form Values", "object", false],
    );
    assert.deepEqual(Object.keys(schema.properties), ["Name", "Agree", "Colour", "__proto__"]);
    assert.deepEqual(schema.properties.Name, { type: ["string", "null"], description: "acroform text field" });
    assert.deepEqual(schema.properties.Agree, { type: "boolean", description: "acroform checkbox field" });
    assert.deepEqual(schema.properties.Colour.oneOf, [
      { type: "string", enum: ["Red", "Blue"] },
      { type: "array", items: { type: "string", enum: ["Red", "Blue"] } },
      { type: "null" },
    ]);
    assert.deepEqual(schema.required, ["Name", "Colour"]);
    assert.equal(Object.getPrototypeOf(schema.properties), Object.prototype);
  });
});

test("the recognised blocks are reported page by page in the map's order", () => {
  const block = (text) => ({ text, confidence: 0.9, bounds: [0, 0, 1, 0.1] });
  const report = ocrBlockReport(
    new Map([
      [3, [block("a"), block("b")]],
      [1, [block("c")]],
    ]),
  );
  assert.deepEqual(report, {
    engine: "native desktop OCR",
    pageCount: 2,
    blockCount: 3,
    pages: [
      { page: 3, blocks: [block("a"), block("b")] },
      { page: 1, blocks: [block("c")] },
    ],
  });
  assert.deepEqual(ocrBlockReport(new Map()), { engine: "native desktop OCR", pageCount: 0, blockCount: 0, pages: [] });
});

describe("the code scan's page walk", () => {
  const code = (text) => ({ text, format: "QR_CODE", bounds: [0, 0, 0.5, 0.5], points: [] });

  test("codes carry their page; a page without a canvas is a warning", () => {
    const report = scanPagesForCodes(
      [
        { number: 1, canvas: "one" },
        { number: 2, canvas: null },
        { number: 3, canvas: "three" },
      ],
      (canvas) => (canvas === "one" ? [code("a"), code("b")] : [code("c")]),
    );
    assert.equal(report.engine, "ZXing + rendered PDF canvas");
    assert.deepEqual(
      report.codes.map(({ page, text }) => [page, text]),
      [
        [1, "a"],
        [1, "b"],
        [3, "c"],
      ],
    );
    assert.deepEqual(report.warnings, [{ page: 2, reason: "page_canvas_missing" }]);
  });

  test("a reader failure keeps the codes found on that page before it and becomes the page's warning", () => {
    const failing = () => {
      const error = new Error("Checksum failed");
      error.codes = [code("first")];
      throw error;
    };
    const report = scanPagesForCodes(
      [
        { number: 4, canvas: "x" },
        { number: 5, canvas: "y" },
      ],
      (canvas) => (canvas === "x" ? failing() : [code("later")]),
    );
    assert.deepEqual(
      report.codes.map(({ page, text }) => [page, text]),
      [
        [4, "first"],
        [5, "later"],
      ],
    );
    assert.deepEqual(report.warnings, [{ page: 4, reason: "Checksum failed" }]);
  });
});

test("counts take the plural unless there is one", () => {
  assert.deepEqual(
    [counted(0, "code"), counted(1, "code"), counted(2, "form field")],
    ["0 codes", "1 code", "2 form fields"],
  );
});
