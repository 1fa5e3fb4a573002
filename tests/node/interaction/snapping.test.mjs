// Snapping a dragged box to the other boxes of its page: which candidate
// wins, the 5 px threshold, applying each edge, and the guides.
import { test } from "node:test";
import assert from "node:assert/strict";
import { alignmentGuides, applySnap, calculateSnapPositions } from "../../../public/js/interaction/snapping.js";

const box = (left, top, width = 100, height = 50) => ({ left, top, width, height });

const SNAP_CASES = [
  // [label, dragged, others, expected x snap, expected y snap]
  ["nothing near", box(0, 0), [box(300, 300)], null, null],
  ["left to left within 5", box(103, 400), [box(100, 0)], { edge: "left", target: 100, delta: -3 }, null],
  ["exactly 5 away is not taken", box(105, 400), [box(100, 0)], null, null],
  ["4.9 away is taken", box(104.9, 400), [box(100, 0)], { edge: "left", target: 100 }, null],
  ["right to right", box(202, 400), [box(100, 0, 200)], { edge: "right", target: 300, delta: -2 }, null],
  ["left to the other's right", box(301, 400), [box(100, 0, 200)], { edge: "left", target: 300, delta: -1 }, null],
  ["right to the other's left", box(-3, 400), [box(100, 0)], { edge: "right", target: 100, delta: 3 }, null],
  ["centre to centre", box(600, 400, 40), [box(502, 0, 240)], { edge: "centre", target: 622, delta: 2 }, null],
  ["top to the other's bottom", box(400, 52), [box(0, 0, 100, 50)], null, { edge: "top", target: 50, delta: -2 }],
  ["bottom to the other's top", box(400, 97), [box(0, 150, 100, 50)], null, { edge: "bottom", target: 150, delta: 3 }],
  // Top–top and top–bottom both 2 px away on the same element: top–top is tried first.
  [
    "first of equal checks wins",
    box(400, 2, 100, 100),
    [box(0, 0, 100, 4)],
    null,
    { edge: "top", target: 0, delta: -2 },
  ],
  // Equal distance on two elements: the earlier element wins.
  [
    "earlier element wins a tie",
    box(102, 400),
    [box(100, 0), box(104, 100)],
    { edge: "left", target: 100, delta: -2 },
    null,
  ],
  [
    "a closer later candidate wins",
    box(102, 400),
    [box(98, 0), box(101, 100)],
    { edge: "left", target: 101, delta: -1 },
    null,
  ],
];

test("the closest check under 5 px wins on each axis, the first of equals kept", () => {
  for (const [label, dragged, others, x, y] of SNAP_CASES) {
    const snap = calculateSnapPositions(dragged, others);
    for (const [axis, expected] of [
      ["x", x],
      ["y", y],
    ]) {
      if (expected === null) assert.equal(snap[axis], null, `${label} ${axis}`);
      else
        assert.deepEqual({ ...snap[axis], ...expected }, snap[axis], `${label} ${axis}: ${JSON.stringify(snap[axis])}`);
    }
  }
});

test("applying a snap puts the matching edge on the target", () => {
  const dragged = box(103, 52, 100, 50);
  const at = (snap) => applySnap(dragged, snap);
  assert.deepEqual(at({ x: { edge: "left", target: 100, delta: -3 }, y: null }), box(100, 52));
  assert.deepEqual(at({ x: { edge: "right", target: 200, delta: -3 }, y: null }), box(100, 52));
  assert.deepEqual(at({ x: { edge: "centre", target: 150, delta: -3 }, y: null }), box(100, 52));
  assert.deepEqual(at({ x: null, y: { edge: "bottom", target: 100, delta: -2 } }), box(103, 50));
  assert.deepEqual(at({ x: null, y: { edge: "centre", target: 75, delta: -2 } }), box(103, 50));
  assert.deepEqual(at({ x: null, y: null }), dragged);
  assert.deepEqual(at({ x: { edge: "left", target: 90, delta: -13 }, y: null }), dragged);
});

test("guides mark every near edge of the others, merging lines closer than 1 px", () => {
  const guides = alignmentGuides(box(102, 203, 100, 50), [box(100, 200, 100, 50), box(100.5, 600, 60, 20)]);
  // First element: left, right and centre line up (3 vertical positions), top, bottom and centre too.
  // Second element: its left (100.5) merges into 100; no horizontal edge near.
  assert.deepEqual(guides.vertical, [100, 200, 150]);
  assert.deepEqual(guides.horizontal, [200, 250, 225]);
  assert.deepEqual(alignmentGuides(box(0, 0), [box(500, 500)]), { horizontal: [], vertical: [] });
});
