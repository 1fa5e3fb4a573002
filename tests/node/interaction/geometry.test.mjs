// Handle placement with the element's rotation, the delete button and the
// rotation handle, reading angles from transforms and keeping them in
// [0, 360).
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  INPUT_BOX_SIDE_BAR_OFFSETS,
  deleteButtonPosition,
  handlePositions,
  normalizeAngle,
  pointerAngle,
  rotatedAngle,
  rotationHandlePosition,
  rotationOfTransform,
} from "../../../public/js/interaction/geometry.js";

const BOX = { left: 100, top: 50, width: 200, height: 100 }; // centre (200, 100)

function assertNear(actual, expected, label) {
  for (const key of Object.keys(expected)) {
    assert.ok(Math.abs(actual[key] - expected[key]) < 1e-9, `${label} ${key}: ${actual[key]} ≠ ${expected[key]}`);
  }
}

// Turning (x, y) clockwise on screen by θ: (x cos θ − y sin θ, x sin θ + y cos θ).
const cos33 = Math.cos((33 * Math.PI) / 180);
const sin33 = Math.sin((33 * Math.PI) / 180);
const turned33 = (x, y) => ({ x: 200 + x * cos33 - y * sin33, y: 100 + x * sin33 + y * cos33 });

const HANDLE_CASES = [
  // [angle, handle, expected top-left]
  [0, "top-left", { left: 93, top: 43 }],
  [0, "bottom-right", { left: 293, top: 143 }],
  [0, "top-right", { left: 293, top: 43 }],
  [0, "middle-left", { left: 95, top: 88 }],
  [0, "middle-right", { left: 295, top: 88 }],
  // At 90° the top-left corner (−100, −50) from the centre turns to (50, −100).
  [90, "top-left", { left: 243, top: -7 }],
  [90, "bottom-left", { left: 143, top: -7 }],
  [90, "middle-right", { left: 195, top: 188 }],
  [33, "top-left", { left: turned33(-100, -50).x - 7, top: turned33(-100, -50).y - 7 }],
  [33, "bottom-right", { left: turned33(100, 50).x - 7, top: turned33(100, 50).y - 7 }],
  [33, "middle-left", { left: turned33(-100, 0).x - 5, top: turned33(-100, 0).y - 12 }],
];

test("resize handles sit at the element's turned corners and side centres", () => {
  for (const [angle, handle, expected] of HANDLE_CASES) {
    assertNear(handlePositions(BOX, angle)[handle], expected, `${handle} at ${angle}°`);
  }
  assertNear(
    handlePositions(BOX, 0, { sideBars: INPUT_BOX_SIDE_BAR_OFFSETS })["middle-left"],
    { left: 97, top: 90 },
    "form field bar",
  );
  const eight = handlePositions(BOX, 0, { withTopBottom: true });
  assertNear(eight["top-middle"], { left: 188, top: 45 }, "top bar");
  assertNear(eight["bottom-middle"], { left: 188, top: 145 }, "bottom bar");
  assert.equal(handlePositions(BOX, 0)["top-middle"], undefined);
});

test("the rotation handle stays on the element's axis below its centre, and the delete button at its top-right", () => {
  assertNear(rotationHandlePosition(BOX, 0), { left: 188, top: 158 }, "0°");
  // At 90° "below" points to the left of the centre: (−70, 0).
  assertNear(rotationHandlePosition(BOX, 90), { left: 118, top: 88 }, "90°");
  assertNear(rotationHandlePosition(BOX, 33), { left: turned33(0, 70).x - 12, top: turned33(0, 70).y - 12 }, "33°");
  assertNear(deleteButtonPosition(BOX, 0, false), { left: 295, top: 25 }, "idle");
  assertNear(deleteButtonPosition(BOX, 0, true), { left: 295, top: 15 }, "selected");
  // At 90° the top-right corner (100, −50) turns to (50, 100); the shift (5, −15) to (15, 5).
  assertNear(deleteButtonPosition(BOX, 90, false), { left: 255, top: 195 }, "90°");
});

test("angles are kept in [0, 360) and read back from transforms", () => {
  const cases = [
    [-10, 350],
    [370, 10],
    [360, 0],
    [-360, 0],
    [720.5, 0.5],
    [0, 0],
    [-0, 0],
    [NaN, 0],
    ["45", 45],
  ];
  for (const [input, expected] of cases) assert.equal(normalizeAngle(input), expected, String(input));
  assert.ok(Object.is(normalizeAngle(-0), 0));
  const transforms = [
    ["rotate(33deg)", 33],
    ["rotate(-10deg)", 350],
    ["none", 0],
    ["", 0],
    [undefined, 0],
    ["matrix(0, 1, -1, 0, 0, 0)", 90],
    [`matrix(${cos33}, ${sin33}, ${-sin33}, ${cos33}, 0, 0)`, 33],
    ["matrix(-1, 0, 0, -1, 0, 0)", 180],
  ];
  for (const [transform, expected] of transforms)
    assert.equal(rotationOfTransform(transform), expected, String(transform));
});

test("a rotation gesture adds the pointer's turn to the start rotation, stored modulo 360", () => {
  const centre = { x: 0, y: 0 };
  assert.equal(pointerAngle(centre, { x: 0, y: 10 }), 90);
  assert.equal(rotatedAngle(0, 90, 80), 350);
  assert.equal(rotatedAngle(350, 0, 30), 20);
  assert.equal(rotatedAngle(undefined, 10, 55), 45);
});
