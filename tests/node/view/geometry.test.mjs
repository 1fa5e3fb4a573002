// Element node geometry from records at a zoom, the canvas cap, and the
// most visible page.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  boxGeometry,
  commentGeometry,
  drawingGeometry,
  imageGeometry,
  shapeGeometry,
  signatureGeometry,
  tableGeometry,
  textBoxGeometry,
} from "../../../public/js/view/element-geometry.js";
import { cappedBitmapSize, MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE } from "../../../public/js/render/canvas-cap.js";
import { mostVisibleIndex } from "../../../public/js/view/visible-area.js";

test("every element kind's node geometry is its record times the zoom", () => {
  const cases = [
    [
      textBoxGeometry,
      { x: 100, y: 40, width: 150, height: 30, fontSize: 12 },
      1.5,
      { left: 150, top: 60, width: 225, height: 45, fontSize: 18, minWidth: 75, minHeight: 27 },
    ],
    [
      textBoxGeometry,
      { x: 10, y: 20 },
      2,
      { left: 20, top: 40, width: 400, height: 48, fontSize: 32, minWidth: 100, minHeight: 48 },
    ],
    [boxGeometry, { x: 5, y: 6, width: 200, height: 30 }, 0.5, { left: 2.5, top: 3, width: 100, height: 15 }],
    [signatureGeometry, { x: 10, y: 10 }, 2, { left: 20, top: 20 }],
    [signatureGeometry, { x: 10, y: 10, width: 150, height: 50 }, 2, { left: 20, top: 20, width: 300, height: 100 }],
    [imageGeometry, { x: 1, y: 2 }, 3, { left: 3, top: 6, width: 600 }],
    [imageGeometry, { x: 1, y: 2, width: 100, height: 80 }, 3, { left: 3, top: 6, width: 300, height: 240 }],
    [
      drawingGeometry,
      { x: 50, y: 60, width: 30, height: 40, paths: [] },
      2,
      { left: 80, top: 100, width: 100, height: 120 },
    ],
    [
      drawingGeometry,
      {
        paths: [
          { x: 20, y: 30 },
          { x: 70, y: 30 },
        ],
      },
      1,
      { left: 10, top: 20, width: 70, height: 21 },
    ],
    [
      shapeGeometry,
      { type: "rectangle", x: 10, y: 10, width: 100, height: 100, strokeWidth: 4 },
      2,
      { left: 20, top: 20, width: 200, height: 200, borderWidth: 8 },
    ],
    [
      shapeGeometry,
      { type: "circle", x: 0, y: 0, width: 10, height: 10 },
      1,
      { left: 0, top: 0, width: 10, height: 10, borderWidth: 2 },
    ],
    [
      shapeGeometry,
      { type: "arrow", x: 10, y: 10, width: 150, height: 2, strokeWidth: 5 },
      2,
      { left: 20, top: 20, width: 300, height: 10, borderWidth: null },
    ],
    [commentGeometry, { x: 30, y: 40 }, 2, { left: 60, top: 80, width: 48, height: 48, rotation: -0 }],
  ];
  for (const [geometry, record, zoom, expected] of cases) {
    assert.deepEqual(geometry(record, zoom), expected, `${geometry.name} ${JSON.stringify(record)} at ${zoom}`);
  }
  assert.equal(commentGeometry({ x: 0, y: 0 }, 1, 90).rotation, -90);
});

test("a table's cells, rows, font and border follow the zoom", () => {
  const record = {
    x: 10,
    y: 20,
    fontSize: 14,
    cells: [
      [
        { width: 80, height: 28 },
        { width: 120, height: 28 },
      ],
      [
        { width: 80, height: 40 },
        { width: 120, height: 40 },
      ],
    ],
  };
  const geometry = tableGeometry(record, 1.5);
  assert.equal(geometry.left, 15);
  assert.equal(geometry.top, 30);
  assert.equal(geometry.width, 300);
  assert.equal(geometry.height, 102);
  assert.deepEqual(geometry.rowHeights, [42, 60]);
  assert.deepEqual(geometry.cells[1][1], { width: 180, height: 60 });
  assert.equal(geometry.fontSize, 21);
  assert.equal(geometry.borderWidth, 1.5);
  assert.equal(tableGeometry({ x: 0, y: 0, cells: [] }, 2).fontSize, 24);
});

test("a page canvas bitmap never exceeds the cap, and small ones only round up", () => {
  const cases = [
    { width: 816, height: 1056, expected: { width: 816, height: 1056, factor: 1 } },
    { width: 0.4, height: 0.2, expected: { width: 1, height: 1, factor: 1 } },
    { width: 815.5, height: 1055.1, expected: { width: 816, height: 1056, factor: 1 } },
  ];
  for (const { width, height, expected } of cases) assert.deepEqual(cappedBitmapSize(width, height), expected);

  // A4 at zoom 10 and a device pixel ratio of 2, and a long thin banner.
  for (const [width, height] of [
    [15874, 22450],
    [8160, 10560],
    [500, 200000],
    [40000, 40000],
  ]) {
    const size = cappedBitmapSize(width, height);
    assert.ok(size.factor < 1);
    assert.ok(size.width * size.height <= MAX_CANVAS_PIXELS, `${width}x${height} → ${size.width}x${size.height}`);
    assert.ok(size.width <= MAX_CANVAS_SIDE && size.height <= MAX_CANVAS_SIDE);
    // The shape of the page is kept.
    assert.ok(Math.abs(size.width / size.height - width / height) < 0.01 * (width / height) + 1 / size.height);
  }
  // Close to the cap, the bitmap keeps almost all of it.
  const a4 = cappedBitmapSize(15874, 22450);
  assert.ok(a4.width * a4.height > MAX_CANVAS_PIXELS * 0.999);
});

test("the most visible page is the one with the largest visible area, the first on ties", () => {
  const viewport = { left: 0, top: 0, right: 1000, bottom: 800 };
  const page = (top, bottom) => ({ left: 100, right: 900, top, bottom });
  assert.equal(mostVisibleIndex([page(-900, 100), page(120, 1100), page(1120, 2100)], viewport).index, 1);
  assert.equal(mostVisibleIndex([page(0, 400), page(400, 800)], viewport).index, 0);
  assert.equal(mostVisibleIndex([page(900, 1000), page(-500, -10)], viewport), null);
  const best = mostVisibleIndex([page(600, 1600)], viewport);
  assert.deepEqual(best.visibleRect, { left: 100, top: 600, right: 900, bottom: 800, width: 800, height: 200 });
  assert.equal(best.area, 160000);
});
