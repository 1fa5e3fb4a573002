// Placement of base-px records on output pages turned 0, 90, 180 and 270
// degrees and on pages whose visible box is offset from the MediaBox, and
// the crop box of margins given on the turned page.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  createPagePlacement,
  cropBoxForVisualMargins,
  nearestQuarterTurn,
  transformCoordinatesForRotation,
  visibleBoxOf,
} from "../../../../public/js/export/compose/placement.js";

const LETTER = { x: 0, y: 0, width: 612, height: 792 };
// Base px of a Letter page: 816 × 1056 upright, 1056 × 816 turned.
const baseOf = (rotation) => (rotation % 180 === 0 ? [816, 1056] : [1056, 816]);
const placementOf = (rotation, box = LETTER) => {
  const [baseWidth, baseHeight] = baseOf(rotation);
  return createPagePlacement({ box, baseWidth, baseHeight, rotation });
};
const close = (actual, expected, message) => {
  for (const key of Object.keys(expected))
    assert.ok(Math.abs(actual[key] - expected[key]) < 1e-9, `${message} ${key}: ${actual[key]} ≠ ${expected[key]}`);
};

describe("transformCoordinatesForRotation", () => {
  const cases = [
    [0, { x: 10, y: 20, width: 30, height: 40 }],
    [90, { x: 20, y: 100 - 10 - 30, width: 40, height: 30 }],
    [180, { x: 100 - 10 - 30, y: 200 - 20 - 40, width: 30, height: 40 }],
    [270, { x: 200 - 20 - 40, y: 10, width: 40, height: 30 }],
    [45, { x: 10, y: 20, width: 30, height: 40 }],
  ];
  for (const [rotation, expected] of cases) {
    test(`rotation ${rotation}`, () =>
      assert.deepEqual(transformCoordinatesForRotation(10, 20, 30, 40, 100, 200, rotation), expected));
  }
});

describe("the placement of a page", () => {
  test("scales are points per base px across and down the shown page", () => {
    for (const rotation of [0, 90, 180, 270]) {
      const placement = placementOf(rotation);
      assert.equal(placement.sx, 0.75);
      assert.equal(placement.sy, 0.75);
      assert.deepEqual([placement.width, placement.height], rotation % 180 ? [792, 612] : [612, 792]);
    }
  });

  // The shown top-left corner, a point 100 px right and 40 px down of it,
  // and where they are in user space of the unturned page.
  const corners = [
    [0, { x: 0, y: 792 }, { x: 75, y: 762 }],
    [90, { x: 0, y: 0 }, { x: 30, y: 75 }],
    [180, { x: 612, y: 0 }, { x: 537, y: 30 }],
    [270, { x: 612, y: 792 }, { x: 582, y: 717 }],
  ];
  for (const [rotation, topLeft, point] of corners) {
    test(`a page turned ${rotation}: the shown corner and a point`, () => {
      const placement = placementOf(rotation);
      close(placement.point(0, 0), topLeft, "corner");
      close(placement.point(100, 40), point, "point");
      // The shown rectangle covers the same area whichever way the page is turned.
      const rect = placement.rect(100, 40, 200, 80);
      assert.equal(rect.width * rect.height, 150 * 60);
    });
  }

  test("an upright frame turns by the page's rotation and moves along the shown page", () => {
    const turned = placementOf(90);
    const [a, b, c, d, e, f] = turned.frame(75, 30);
    assert.deepEqual([a, b, c, d], [0, 1, -1, 0]);
    close({ e, f }, { e: 30, f: 75 }, "origin");
    // A line below the first, in the frame (y − advance), lies further down the shown page.
    const below = { x: a * 0 + c * -10 + e, y: b * 0 + d * -10 + f };
    close(below, turned.toPdf(75, 40), "next line");
  });

  test("records are placed against the visible box, not the MediaBox", () => {
    const box = visibleBoxOf(LETTER, { x: 50, y: 100, width: 512, height: 642 });
    const placement = createPagePlacement({ box, baseWidth: 512 / 0.75, baseHeight: 642 / 0.75, rotation: 0 });
    close(placement.point(0, 0), { x: 50, y: 742 }, "shown corner");
    close(placement.rect(100, 40, 200, 80), { x: 125, y: 742 - 30 - 60, width: 150, height: 60 }, "rect");
  });

  test("a CropBox outside the MediaBox leaves the MediaBox", () => {
    assert.deepEqual(visibleBoxOf(LETTER, { x: 700, y: 0, width: 10, height: 10 }), LETTER);
    assert.deepEqual(visibleBoxOf(LETTER, { x: -10, y: -10, width: 700, height: 900 }), LETTER);
  });

  test("an unknown shown size is refused", () => {
    assert.throws(() => createPagePlacement({ box: LETTER, baseWidth: 0, baseHeight: 10, rotation: 0 }), /shown size/);
  });

  test("angles snap to quarter turns", () => {
    assert.deepEqual([-90, 450, 89, 181, Number.NaN].map(nearestQuarterTurn), [270, 90, 90, 180, 0]);
  });
});

describe("cropBoxForVisualMargins", () => {
  const cases = [
    ["no margins", [0, 0, 0, 0, 0], { x: 0, y: 0, width: 612, height: 792 }],
    ["upright", [10, 20, 30, 40, 0], { x: 10, y: 40, width: 582, height: 722 }],
    // Turned 90: the shown left margin is at the bottom of the unturned page, the shown top at its left.
    ["turned 90", [10, 20, 30, 40, 90], { x: 30, y: 10, width: 542, height: 762 }],
    ["turned 180", [10, 20, 30, 40, 180], { x: 20, y: 30, width: 582, height: 722 }],
    ["turned 270", [10, 20, 30, 40, 270], { x: 40, y: 20, width: 542, height: 762 }],
    ["left and right beyond the width keep 1 point", [400, 400, 0, 0, 0], { x: 400, y: 0, width: 1, height: 792 }],
    ["negative margins count as 0", [-5, 0, -5, 0, 0], { x: 0, y: 0, width: 612, height: 792 }],
  ];
  for (const [what, [left, right, top, bottom, rotation], expected] of cases) {
    test(what, () => assert.deepEqual(cropBoxForVisualMargins(612, 792, left, right, top, bottom, rotation), expected));
  }
});
