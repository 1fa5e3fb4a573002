// Where new pictures go: a signature centred in the visible part a third
// of the way down and kept 10 px inside the page; a chosen picture 100 px
// left of the visible centre and 50 px above its first third, at least 10
// px from the page's edges.
import { test } from "node:test";
import assert from "node:assert/strict";
import { picturePlace, signaturePlace } from "../../../../public/js/tools/pictures/placement.js";

test("a signature is centred in the visible part, its centre a third down, and kept inside the page", () => {
  const page = { width: 800, height: 1000 };
  const cases = [
    // Whole page visible: centre (400, 333.3).
    [
      { left: 0, top: 0, width: 800, height: 1000 },
      { width: 150, height: 50 },
      { left: 325, top: 1000 / 3 - 25 },
    ],
    // Scrolled down: the visible part starts at 600.
    [
      { left: 0, top: 600, width: 800, height: 300 },
      { width: 150, height: 50 },
      { left: 325, top: 675 },
    ],
    // Wider than the page: held at the left margin; near the bottom: held 10 px above it.
    [
      { left: 0, top: 900, width: 800, height: 100 },
      { width: 900, height: 200 },
      { left: 10, top: 790 },
    ],
    // A visible part at the left edge would put it outside: held at 10.
    [
      { left: -200, top: 0, width: 100, height: 30 },
      { width: 150, height: 50 },
      { left: 10, top: 10 },
    ],
  ];
  for (const [visible, shown, expected] of cases) {
    const place = signaturePlace(visible, page, shown);
    assert.ok(
      Math.abs(place.left - expected.left) < 1e-9 && Math.abs(place.top - expected.top) < 1e-9,
      `${JSON.stringify([visible, shown])}: ${JSON.stringify(place)}`,
    );
  }
});

test("a chosen picture sits 100 px left of the visible centre, 50 px above its first third, at least 10 px in", () => {
  assert.deepEqual(picturePlace({ left: 0, top: 0, width: 800, height: 900 }), { x: 300, y: 250 });
  assert.deepEqual(picturePlace({ left: 0, top: 0, width: 100, height: 60 }), { x: 10, y: 10 });
});
