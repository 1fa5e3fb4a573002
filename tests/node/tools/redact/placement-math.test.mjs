// Placement arithmetic: a press and a release make a drag from 6 px of
// travel on either axis and a click below; a redaction box's default size
// from the visible part and the zoom (with the narrow-window floors), and
// where a drag, a click near an edge or no placement at all puts the box.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  RECT_PLACEMENT_DRAG_THRESHOLD,
  clampToPageBox,
  defaultRedactionSize,
  placementRect,
  redactionBox,
} from "../../../../public/js/tools/redact/placement-math.js";

test("6 px of travel on either axis is a drag with its corner and both points; less is a click at the release", () => {
  assert.equal(RECT_PLACEMENT_DRAG_THRESHOLD, 6);
  const cases = [
    [
      { x: 10, y: 10 },
      { x: 15, y: 15 },
      { x: 15, y: 15, width: 0, height: 0, dragged: false },
    ],
    [
      { x: 10, y: 10 },
      { x: 10, y: 16 },
      { x: 10, y: 10, width: 0, height: 6, startX: 10, startY: 10, endX: 10, endY: 16, dragged: true },
    ],
    [
      { x: 10, y: 10 },
      { x: 4, y: 12 },
      { x: 4, y: 10, width: 6, height: 2, startX: 10, startY: 10, endX: 4, endY: 12, dragged: true },
    ],
    [
      { x: 200, y: 150 },
      { x: 80, y: 110 },
      { x: 80, y: 110, width: 120, height: 40, startX: 200, startY: 150, endX: 80, endY: 110, dragged: true },
    ],
    [
      { x: 10, y: 10 },
      { x: 15.9, y: 4.1 },
      { x: 15.9, y: 4.1, width: 0, height: 0, dragged: false },
    ],
  ];
  for (const [start, end, expected] of cases)
    assert.deepEqual(placementRect(start, end), expected, JSON.stringify(end));
});

test("points are held inside the page box", () => {
  assert.deepEqual(clampToPageBox({ x: -4, y: 900 }, { width: 600, height: 800 }), { x: 0, y: 800 });
  assert.deepEqual(clampToPageBox({ x: 12.5, y: 40 }, { width: 600, height: 800 }), { x: 12.5, y: 40 });
});

test("a default box is 200 x 50 base px, held 24 px inside a small visible part, with floors of 80 x 24 or 120 x 32", () => {
  const cases = [
    [{ width: 816, height: 1056 }, 1, false, { width: 200, height: 50 }],
    [{ width: 816, height: 1056 }, 1.5, false, { width: 300, height: 75 }],
    // At a small zoom the floors hold.
    [{ width: 816, height: 1056 }, 0.25, false, { width: 80, height: 24 }],
    [{ width: 816, height: 1056 }, 0.25, true, { width: 120, height: 32 }],
    // A visible part smaller than the box: 24 px less, but never below 24 x 16.
    [{ width: 150, height: 40 }, 1, false, { width: 126, height: 16 }],
    [{ width: 30, height: 10 }, 1, false, { width: 24, height: 16 }],
  ];
  for (const [visible, zoom, narrow, expected] of cases) {
    assert.deepEqual(defaultRedactionSize(visible, zoom, narrow), expected, JSON.stringify([visible, zoom, narrow]));
  }
});

test("a drag keeps its rectangle, a click centres the box inside the page, no placement centres it in view", () => {
  const size = { width: 200, height: 50 };
  const page = { width: 816, height: 1056 };
  const visible = { left: 0, top: 300, width: 816, height: 600 };
  const drag = placementRect({ x: 150, y: 300 }, { x: 270, y: 340 });
  assert.deepEqual(redactionBox({ rect: drag, size, page, visible }), { left: 150, top: 300, width: 120, height: 40 });
  const cases = [
    [
      { x: 400, y: 500 },
      { left: 300, top: 475 },
    ],
    [
      { x: 810, y: 500 },
      { left: 616, top: 475 },
    ],
    [
      { x: 5, y: 1050 },
      { left: 0, top: 1006 },
    ],
    [
      { x: 30, y: 3 },
      { left: 0, top: 0 },
    ],
  ];
  for (const [point, place] of cases) {
    const rect = placementRect(point, point);
    assert.deepEqual(redactionBox({ rect, size, page, visible }), { ...place, ...size }, JSON.stringify(point));
  }
  // A box wider than the page starts at its left edge.
  assert.equal(
    redactionBox({
      rect: placementRect({ x: 50, y: 50 }, { x: 50, y: 50 }),
      size: { width: 900, height: 50 },
      page,
      visible,
    }).left,
    0,
  );
  assert.deepEqual(redactionBox({ rect: null, size, page, visible }), { left: 308, top: 575, width: 200, height: 50 });
});
