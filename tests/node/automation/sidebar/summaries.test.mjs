// The step cards' summaries: one line per step type from its configuration,
// then the condition's summary while a condition is on.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { getStepSummary } from "../../../../public/js/automation/sidebar/summaries.js";
import { getDefaultConfig } from "../../../../public/js/automation/step-types.js";

const step = (type, config = {}, elementIds = []) => ({
  id: `s-${type}`,
  type,
  config: { ...getDefaultConfig(type), ...config },
  elementIds,
});

describe("step summaries", () => {
  const cases = [
    ["text up to 20 characters", step("add-text", { text: "Hello", page: 2 }), '"Hello" on Page 2'],
    [
      "longer text is cut inside the quotes",
      step("add-text", { text: "abcdefghijklmnopqrstuvwxyz" }),
      '"abcdefghijklmnopqrst..." on Page 1',
    ],
    ["no text", step("add-text"), "(empty) on Page 1"],
    ["markup characters stay text", step("add-text", { text: "<b>&amp;</b>" }), '"<b>&amp;</b>" on Page 1'],
    ["a field", step("add-field", { fieldType: "checkbox", page: 3 }), "checkbox field on Page 3"],
    ["a table", step("add-table"), "3x3 table on Page 1"],
    ["an image not chosen", step("add-image"), "No image selected"],
    ["an image", step("add-image", { imageData: "data:image/png;base64,AA" }), "Image on Page 1"],
    ["one comment", step("add-comment", {}, ["c1"]), "1 comment placed"],
    ["two comments", step("add-comment", {}, ["c1", "c2"]), "2 comments placed"],
    ["no comment", step("add-comment"), "No comments placed"],
    ["a rectangle", step("add-rectangle"), "100x80px on Page 1"],
    ["a line", step("add-line", { page: 4 }), "On Page 4"],
    ["a redaction", step("add-redact"), "On Page 1"],
    ["a drawing", step("add-freehand"), "Drawing on Page 1"],
    ["a watermark", step("add-watermark"), '"WATERMARK" at 30% opacity'],
    ["page numbers", step("add-page-numbers"), "bottom-center, starting at 1"],
    ["a rotation", step("rotate-pages", { pages: "1-3" }), "90° - 1-3"],
    ["a crop", step("crop-pages"), "all pages"],
    ["no pages to delete", step("delete-pages"), "No pages specified"],
    ["pages to delete", step("delete-pages", { pages: "2, 4" }), "2, 4"],
    ["no order", step("reorder-pages"), "No order specified"],
    ["added pages with absent fields", step("add-page"), "1 page(s) at end"],
    [
      "added pages after a page",
      step("add-page", { count: 2, position: "after", afterPage: 3 }),
      "2 page(s) after page 3",
    ],
    ["added pages at the start", step("add-page", { position: "start" }), "1 page(s) at start"],
    ["flatten", step("flatten"), "Bake all annotations"],
    ["compress", step("compress", { level: "high" }), "high compression"],
    ["a password", step("password", { password: "x" }), "Password set"],
    ["metadata falls back to the author", step("metadata", { author: "Ann" }), "Ann"],
    ["no metadata", step("metadata"), "No metadata"],
    ["find and replace", step("search-replace", { search: "a", replace: "b" }), '"a" → "b"'],
    ["find and replace unset", step("search-replace"), "Not configured"],
    ["single split", step("split"), "Into single pages"],
    ["interval split", step("split", { method: "interval" }), "interval"],
    ["one merge file at start", step("merge-pdfs", { files: [{}], position: "start" }), "1 file at start"],
    ["no merge files", step("merge-pdfs"), "No files selected"],
    ["extraction", step("extract-images", { pages: "2" }), "From 2 pages"],
    ["OCR by default", step("ocr"), "text layer"],
    ["OCR with both options", step("ocr", { copyText: true }), "text layer, copy text"],
    ["OCR with none", step("ocr", { addTextLayer: false }), "OCR"],
    ["built-in certificate", step("digital-sign"), "Quillspan cert"],
    ["custom certificate", step("digital-sign", { certType: "custom", certFilename: "me.p12" }), "me.p12"],
    ["custom certificate without a file", step("digital-sign", { certType: "custom" }), "Custom cert"],
    ["variables", step("add-variables"), ""],
  ];
  for (const [name, input, expected] of cases) {
    test(name, () => assert.equal(getStepSummary(input, [input]), expected));
  }

  test("an enabled condition follows after a bullet; a csv one reads as page count without a Variables step", () => {
    const conditioned = step("compress", { condition: { enabled: true, field: "csv", operator: "gt", value: "3" } });
    assert.equal(getStepSummary(conditioned, [conditioned]), "medium compression • if pages > 3");
    const variables = step("add-variables");
    assert.equal(
      getStepSummary(
        {
          ...conditioned,
          config: { ...conditioned.config, condition: { ...conditioned.config.condition, column: "age" } },
        },
        [variables, conditioned],
      ),
      "medium compression • if age > 3",
    );
  });
});
