// The pad's ink box and backing scale: every pixel with any alpha counts,
// an empty pad has no box, and the scale never falls below 300/96.
import { test } from "node:test";
import assert from "node:assert/strict";
import { inkBounds } from "../../../../public/js/tools/signature/trim.js";
import { SIGNATURE_MIN_BACKING_SCALE, signatureBackingScale } from "../../../../public/js/tools/signature/pad.js";

function pixels(width, height, inked) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (const [x, y, alpha = 255] of inked) data[(y * width + x) * 4 + 3] = alpha;
  return data;
}

test("the ink box holds every pixel whose alpha is not 0, and nothing else", () => {
  const cases = [
    [[[3, 2]], { left: 3, top: 2, width: 1, height: 1 }],
    [
      [
        [1, 4],
        [6, 1],
      ],
      { left: 1, top: 1, width: 6, height: 4 },
    ],
    // A faint edge pixel is ink too.
    [
      [
        [0, 0, 1],
        [9, 5, 255],
      ],
      { left: 0, top: 0, width: 10, height: 6 },
    ],
  ];
  for (const [inked, expected] of cases) assert.deepEqual(inkBounds(pixels(10, 6, inked), 10, 6), expected);
  assert.equal(inkBounds(pixels(10, 6, []), 10, 6), null);
});

test("the backing scale is the device ratio, never below 300/96", () => {
  assert.equal(SIGNATURE_MIN_BACKING_SCALE, 3.125);
  for (const [ratio, expected] of [
    [1, 3.125],
    [2, 3.125],
    [4, 4],
    [undefined, 3.125],
    [0, 3.125],
    [Number.NaN, 3.125],
  ]) {
    assert.equal(signatureBackingScale(ratio), expected, String(ratio));
  }
});
