// The records automation steps place: map and fields per step type, from
// the step's configuration or the type's fallbacks; the default placement
// point with its 25 px step per existing element; the banner wording.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  buildStepRecord,
  defaultPlacementPoint,
  markupBannerText,
  placementBannerText,
  shapeFieldsOf,
} from "../../../public/js/automation/placement/step-records.js";
import { getDefaultConfig } from "../../../public/js/automation/step-types.js";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const JPEG = "data:image/jpeg;base64,/9j/4AAQ";

function placed(type, config = {}, x = 10, y = 20) {
  return buildStepRecord({ id: "step_1_a", type, config: { ...getDefaultConfig(type), ...config } }, x, y);
}

test("each element step type places its record in its map, tagged with the step", () => {
  const cases = [
    [
      "add-text",
      {},
      "annotations",
      {
        text: "Your text here",
        fontSize: 14,
        color: "#000000",
        fontFamily: "helvetica",
        fontWeight: "normal",
        fontStyle: "normal",
        textDecoration: "none",
        width: 200,
        height: 21,
        rotation: 0,
        manuallyResized: false,
      },
    ],
    [
      "add-text",
      { text: "Hi", fontSize: 20, bold: true, italic: true, underline: true, fontFamily: "Times New Roman", width: 90 },
      "annotations",
      {
        text: "Hi",
        fontSize: 20,
        fontWeight: "bold",
        fontStyle: "italic",
        textDecoration: "underline",
        fontFamily: "timesnewroman",
        width: 90,
        height: 30,
      },
    ],
    ["add-field", {}, "inputBoxes", { type: "text", width: 150, height: 30, rotation: 0, label: "" }],
    [
      "add-field",
      { fieldType: "radio", width: undefined, height: undefined },
      "inputBoxes",
      { type: "radio", width: 160, height: 28, label: "Option" },
    ],
    [
      "add-field",
      { fieldType: "checkbox", label: "Agree", width: null, height: null },
      "inputBoxes",
      { type: "checkbox", width: 160, height: 28, label: "Agree" },
    ],
    ["add-field", { fieldType: "bogus" }, "inputBoxes", { type: "text" }],
    [
      "add-table",
      { rows: 80, cols: 0 },
      "tables",
      { rows: 50, cols: 1, fontFamily: "helvetica", fontSize: 12, borderWidth: 1, borderColor: "#d1d5db" },
    ],
    ["add-image", { imageData: JPEG }, "images", { width: 200, height: 150, data: JPEG, format: "jpeg", rotation: 0 }],
    [
      "add-signature",
      { signatureData: PNG, width: 0 },
      "signatures",
      { width: 150, height: 50, data: PNG, format: "png" },
    ],
    [
      "add-freehand",
      { signatureData: PNG },
      "signatures",
      { width: 150, height: 100, data: PNG, isFreehand: true, rotation: 0 },
    ],
    ["add-comment", { author: "", text: "" }, "comments", { author: "User", text: "", color: [1, 1, 0] }],
    ["add-comment", { author: "Ann", text: "Look" }, "comments", { author: "Ann", text: "Look" }],
    [
      "add-rectangle",
      {},
      "shapes",
      {
        type: "rectangle",
        width: 100,
        height: 80,
        strokeWidth: 2,
        borderColor: "#3498db",
        fillColor: null,
        hasBorder: true,
        hasFill: false,
        startX: 10,
        startY: 60,
        endX: 110,
        endY: 60,
      },
    ],
    [
      "add-circle",
      { fillColor: "#ff0000", borderWidth: 0 },
      "shapes",
      { type: "circle", fillColor: "#ff0000", hasFill: true, strokeWidth: 0, hasBorder: false },
    ],
    [
      "add-line",
      {},
      "shapes",
      { type: "line", width: 150, height: 2, borderColor: "#3498db", strokeWidth: 2, startY: 21, endX: 160 },
    ],
    [
      "add-arrow",
      { strokeWidth: 6, color: "#00ff00" },
      "shapes",
      { type: "arrow", height: 6, strokeWidth: 6, borderColor: "#00ff00", hasFill: false },
    ],
    ["add-redact", { width: 0, height: "x" }, "blackBoxes", { width: 100, height: 20 }],
  ];
  for (const [type, config, mapName, fields] of cases) {
    const { mapName: map, record } = placed(type, config);
    assert.equal(map, mapName, type);
    assert.match(record.id, /^element_\d+$/, type);
    assert.equal(record.automationStepId, "step_1_a", type);
    assert.equal(record.x, 10, type);
    assert.equal(record.y, 20, type);
    for (const [field, value] of Object.entries(fields))
      assert.deepEqual(record[field], value, `${type} ${JSON.stringify(config)} ${field}`);
  }
});

test("markup and steps without elements place no record themselves; ids are never shared", () => {
  for (const type of [
    "add-highlight",
    "add-underline",
    "add-strikethrough",
    "add-watermark",
    "add-variables",
    "nope",
  ]) {
    assert.equal(placed(type), null, type);
  }
  const ids = new Set(Array.from({ length: 5 }, () => placed("add-redact").record.id));
  assert.equal(ids.size, 5);
});

test("shape fields: line heights are the stroke, sizes fall back to the record's, a zero stroke hides the border", () => {
  assert.deepEqual(shapeFieldsOf("line", { strokeWidth: 4, width: 300 }, {}), {
    width: 300,
    height: 4,
    strokeWidth: 4,
    borderColor: "#3498db",
    fillColor: null,
    hasBorder: true,
    hasFill: false,
  });
  assert.deepEqual(
    shapeFieldsOf(
      "rectangle",
      { borderWidth: 0, borderColor: "#111111" },
      { width: 40, height: 30, fillColor: "#eeeeee" },
    ),
    {
      width: 40,
      height: 30,
      strokeWidth: 0,
      borderColor: "#111111",
      fillColor: "#eeeeee",
      hasBorder: false,
      hasFill: false,
    },
  );
});

test("the default point is the page's middle less 50 and 10, never negative, 25 px further per existing element", () => {
  const cases = [
    [[816, 1056, 0], { x: 358, y: 518 }],
    [[816, 1056, 2], { x: 408, y: 568 }],
    [[61.4, 15, 0], { x: 0, y: 0 }],
    [[40, 10, 1], { x: 25, y: 25 }],
    [[201, 41, 0], { x: 51, y: 11 }],
  ];
  for (const [[width, height, existing], point] of cases)
    assert.deepEqual(defaultPlacementPoint(width, height, existing), point);
});

test("banners name the step type without a leading Add, in lower case", () => {
  assert.equal(placementBannerText("add-text"), "Click on page to place text");
  assert.equal(placementBannerText("add-rectangle"), "Click on page to place rectangle");
  assert.equal(placementBannerText("add-freehand"), "Click on page to place freehand draw");
  assert.equal(markupBannerText("add-strikethrough"), "Drag over text to strikethrough");
  assert.equal(markupBannerText("add-highlight"), "Drag over text to highlight");
});
