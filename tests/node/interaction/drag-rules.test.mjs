// Press thresholds, clamping to the page, base px write-back with the
// fraction kept and control bar placement.
import { test } from "node:test";
import assert from "node:assert/strict";
import { clampToPage, controlBarPosition, pressTravel, toBasePx } from "../../../public/js/interaction/drag-rules.js";

test("a press stays a click up to 3 px, is moved up to 5 px, and drags beyond", () => {
  const cases = [
    [0, 0, "still"],
    [3, 0, "still"],
    [2, 2, "still"],
    [3.1, 0, "moved"],
    [4, 0, "moved"],
    [3, 4, "moved"],
    [5, 0, "moved"],
    [4, 3.1, "drag"],
    [0, -6, "drag"],
  ];
  for (const [dx, dy, expected] of cases) assert.equal(pressTravel(dx, dy), expected, `${dx},${dy}`);
});

test("a box is clamped into its page on both sides", () => {
  const cases = [
    [[-20, 10, 100, 50, 600, 800], { left: 0, top: 10 }],
    [[550, 790, 100, 50, 600, 800], { left: 500, top: 750 }],
    [[120.5, 33.25, 100, 50, 600, 800], { left: 120.5, top: 33.25 }],
    // Larger than the page: its top-left edge stays on the page's.
    [[40, 40, 700, 900, 600, 800], { left: 0, top: 0 }],
  ];
  for (const [args, expected] of cases) assert.deepEqual(clampToPage(...args), expected, JSON.stringify(args));
});

test("screen px become base px with the fraction kept", () => {
  assert.equal(toBasePx(37, 0.3), 37 / 0.3);
  assert.equal(toBasePx(101, 2), 50.5);
  assert.equal(toBasePx(15, 0), 15);
  // At zoom 0.1 one screen px is 10 base px: rounding would move the record by up to 5.
  assert.equal(toBasePx(12.3, 0.1), 12.3 / 0.1);
});

test("a control bar goes centred above its element, below it near the top, inside the window", () => {
  const bar = { width: 400, height: 50 };
  assert.deepEqual(controlBarPosition({ left: 300, top: 300, width: 200, height: 40 }, bar, 1200), {
    left: 200,
    top: 240,
  });
  assert.deepEqual(controlBarPosition({ left: 300, top: 50, width: 200, height: 40 }, bar, 1200), {
    left: 200,
    top: 100,
  });
  assert.deepEqual(controlBarPosition({ left: 0, top: 300, width: 100, height: 40 }, bar, 1200), {
    left: 10,
    top: 240,
  });
  assert.deepEqual(controlBarPosition({ left: 1100, top: 300, width: 100, height: 40 }, bar, 1200), {
    left: 790,
    top: 240,
  });
});
