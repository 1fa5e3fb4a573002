// The resize formulas of each element kind over tables of handle moves.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  cornerScaleFactor,
  resizeBlackBox,
  resizeInputBox,
  resizeKeepingAspect,
  resizeTextBox,
} from "../../../public/js/interaction/resize-rules.js";

const START = { left: 100, top: 100, width: 200, height: 100 }; // ratio 2, diagonal √50000
const DIAGONAL = Math.hypot(200, 100);

function assertBox(actual, expected, label) {
  for (const [key, value] of Object.entries(expected)) {
    assert.ok(Math.abs(actual[key] - value) < 1e-9, `${label} ${key}: ${actual[key]} ≠ ${value}`);
  }
}

test("pictures keep their aspect ratio at the corners, side bars change the width, nothing below 20", () => {
  const cases = [
    ["bottom-right", 40, { left: 100, top: 100, width: 240, height: 120 }],
    ["top-left", 40, { left: 140, top: 120, width: 160, height: 80 }],
    ["top-right", -100, { left: 100, top: 150, width: 100, height: 50 }],
    ["bottom-left", -50, { left: 50, top: 100, width: 250, height: 125 }],
    ["middle-right", 30, { left: 100, top: 100, width: 230, height: 100 }],
    ["middle-left", 30, { left: 130, top: 100, width: 170, height: 100 }],
    // Shrunk below 20 px high: width 30 keeps ≥ 20, height is raised to 20, the ratio changes.
    ["bottom-right", -170, { left: 100, top: 100, width: 30, height: 20 }],
    ["top-left", 190, { left: 280, top: 180, width: 20, height: 20 }],
  ];
  for (const [handle, dx, expected] of cases)
    assertBox(resizeKeepingAspect(START, handle, dx), expected, `${handle} ${dx}`);
});

test("redaction boxes resize by all eight handles and stay at least the minimum per side", () => {
  const min = 8 * 0.5; // 8 base px at zoom 0.5
  const cases = [
    ["top-middle", 0, 30, { left: 100, top: 130, width: 200, height: 70 }],
    ["bottom-middle", 0, 30, { top: 100, height: 130 }],
    ["bottom-right", 20, 0, { width: 220, height: 110 }],
    ["middle-left", 50, 0, { left: 150, width: 150 }],
    ["middle-left", 500, 0, { left: 296, width: 4 }],
    ["top-middle", 0, 500, { top: 196, height: 4 }],
    ["bottom-middle", 0, -500, { top: 100, height: 4 }],
    ["top-left", 198, 0, { left: 296, top: 196, width: 4, height: 4 }],
  ];
  for (const [handle, dx, dy, expected] of cases) {
    assertBox(resizeBlackBox(START, handle, dx, dy, min), expected, `${handle} ${dx},${dy}`);
  }
  const fractional = resizeBlackBox({ left: 10.25, top: 5.5, width: 40.5, height: 20.25 }, "middle-right", 0.5, 0, 8);
  assert.deepEqual(fractional, { left: 10.25, top: 5.5, width: 41, height: 20.25 });
});

test("the corner factor grows outward from the opposite corner, with the sign rule of each kind", () => {
  const travel = (dx, dy) => Math.hypot(dx, dy) / DIAGONAL;
  const cases = [
    // [handle, dx, dy, strict, expected factor]
    ["bottom-right", 30, 40, true, 1 + travel(30, 40)],
    ["bottom-right", -30, -40, true, 1 - travel(30, 40)],
    ["top-left", -30, -40, true, 1 + travel(30, 40)],
    ["top-right", 30, -40, true, 1 + travel(30, 40)],
    ["bottom-left", -30, 40, true, 1 + travel(30, 40)],
    // Moving along the other diagonal: form fields shrink, text boxes grow (except top-left).
    ["bottom-right", 30, -30, true, 1 - travel(30, 30)],
    ["bottom-right", 30, -30, false, 1 + travel(30, 30)],
    ["top-right", 30, 30, false, 1 + travel(30, 30)],
    ["bottom-left", 30, 30, false, 1 + travel(30, 30)],
    ["top-left", 30, -30, false, 1 - travel(30, 30)],
    ["bottom-right", 0, 0, true, 1],
  ];
  for (const [handle, dx, dy, strict, expected] of cases) {
    const factor = cornerScaleFactor(START, handle, dx, dy, { strict });
    assert.ok(Math.abs(factor - expected) < 1e-12, `${handle} ${dx},${dy} strict=${strict}: ${factor}`);
  }
});

test("form fields scale both sides at the corners, keep the opposite corner, and stay at least 20", () => {
  const f = 1 + Math.hypot(60, 30) / DIAGONAL;
  assertBox(
    resizeInputBox(START, "bottom-right", 60, 30),
    { left: 100, top: 100, width: 200 * f, height: 100 * f },
    "grow",
  );
  assertBox(
    resizeInputBox(START, "top-left", -60, -30),
    { left: 300 - 200 * f, top: 200 - 100 * f, width: 200 * f, height: 100 * f },
    "top-left",
  );
  assertBox(resizeInputBox(START, "middle-left", 40, 99), { left: 140, top: 100, width: 160, height: 100 }, "side");
  assertBox(resizeInputBox(START, "bottom-right", -400, -400), { width: 20, height: 20 }, "minimum");
});

test("a text box corner scales the font with the width, within 6 and 200 and the box minimums", () => {
  const start = { left: 10, top: 10, width: 100, height: 20 };
  const diagonal = Math.hypot(100, 20);
  // Doubling the width along the diagonal doubles the font.
  const doubled = resizeTextBox(start, "bottom-right", 100, 20, 12);
  assertBox(doubled, { left: 10, top: 10, width: 200, height: 40, fontSize: 24 }, "double");
  const capped = resizeTextBox(start, "bottom-right", 1000, 200, 40);
  assert.equal(capped.fontSize, 200);
  const f = 1 - Math.hypot(90, 18) / diagonal; // shrinks to a tenth
  const small = resizeTextBox(start, "bottom-right", -90, -18, 12);
  // The width is held at 50, the font follows the width, the height at least 1.5 × the font.
  assertBox(small, { width: 50, fontSize: 6, height: 9 }, "minimums");
  assert.ok(100 * f < 50);
  const tiny = resizeTextBox({ left: 0, top: 0, width: 400, height: 40 }, "bottom-right", -350, -35, 4);
  assert.equal(tiny.fontSize, 6);
  const topLeft = resizeTextBox(start, "top-left", -100, -20, 12);
  assertBox(topLeft, { left: -90, top: -10, width: 200, height: 40, fontSize: 24 }, "top-left keeps bottom-right");
  const side = resizeTextBox(start, "middle-left", 30, 0, 12);
  assertBox(side, { left: 40, top: 10, width: 70, height: 20, fontSize: 12 }, "side bar keeps the font");
  const narrow = resizeTextBox(start, "middle-right", -80, 0, 30);
  assertBox(narrow, { width: 50, height: 45, fontSize: 30 }, "side bar minimums");
});
