// Shape placement arithmetic: default sizes by type, a click's centred box,
// dragged boxes with their 20 px floor (a line lying through the press
// point whichever way it was drawn), and the resize floors.
import { test } from "node:test";
import assert from "node:assert/strict";
import { placementRect } from "../../../../public/js/tools/redact/placement-math.js";
import { SHAPE_TOOLS, resizedShapeSize, shapeBox } from "../../../../public/js/tools/shapes/geometry.js";

test("each shape button has its label", () => {
  assert.deepEqual(
    Object.entries(SHAPE_TOOLS).map(([type, tool]) => [type, tool.buttonId, tool.label]),
    [
      ["rectangle", "rectangle-mode", "a rectangle"],
      ["circle", "circle-mode", "a circle"],
      ["line", "line-mode", "a line"],
      ["arrow", "arrow-mode", "an arrow"],
    ],
  );
});

test("a click or the visible centre centres the default size: 100 x 100, lines and arrows 150 x 2", () => {
  const click = placementRect({ x: 300, y: 450 }, { x: 300, y: 450 });
  assert.deepEqual(shapeBox("circle", { rect: click, zoom: 1.5 }), { x: 150, y: 250, width: 100, height: 100 });
  assert.deepEqual(shapeBox("arrow", { rect: click, zoom: 1.5 }), { x: 125, y: 299, width: 150, height: 2 });
  assert.deepEqual(shapeBox("rectangle", { centre: { x: 400, y: 200 }, zoom: 2 }), {
    x: 150,
    y: 50,
    width: 100,
    height: 100,
  });
});

test("dragged shapes: boxes take the dragged corner and size, at least 20; lines lie through the press point", () => {
  const cases = [
    [
      "rectangle",
      [
        { x: 300, y: 200 },
        { x: 310, y: 210 },
      ],
      1,
      { x: 300, y: 200, width: 20, height: 20 },
    ],
    [
      "circle",
      [
        { x: 300, y: 200 },
        { x: 100, y: 100 },
      ],
      2,
      { x: 50, y: 50, width: 100, height: 50 },
    ],
    [
      "line",
      [
        { x: 600, y: 300 },
        { x: 450, y: 330 },
      ],
      1.5,
      { x: 300, y: 199, width: 100, height: 2 },
    ],
    [
      "arrow",
      [
        { x: 100, y: 100 },
        { x: 110, y: 140 },
      ],
      1,
      { x: 100, y: 99, width: 20, height: 2 },
    ],
  ];
  for (const [type, [start, end], zoom, expected] of cases) {
    assert.deepEqual(
      shapeBox(type, { rect: placementRect(start, end), zoom }),
      expected,
      `${type} ${JSON.stringify(end)}`,
    );
  }
});

test("resizing never goes below 20 x zoom wide, 20 x zoom high, or 3 x zoom high for lines and arrows", () => {
  assert.deepEqual(resizedShapeSize("rectangle", { width: 100, height: 60 }, 40, 30, 1), { width: 140, height: 90 });
  assert.deepEqual(resizedShapeSize("rectangle", { width: 100, height: 60 }, -500, -500, 1.5), {
    width: 30,
    height: 30,
  });
  assert.deepEqual(resizedShapeSize("line", { width: 150, height: 2 }, -500, -500, 2), { width: 40, height: 6 });
  assert.deepEqual(resizedShapeSize("arrow", { width: 150, height: 2 }, 10, 8, 1), { width: 160, height: 10 });
});
