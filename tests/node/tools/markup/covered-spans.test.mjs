// The spans a markup drag covers, from boxes alone: cuts at character
// offsets, the fall-backs for points between or beside spans, a drag
// backwards equal to the same drag forwards, and empty cuts skipped.
import { test } from "node:test";
import assert from "node:assert/strict";
import { coveredSpans } from "../../../../public/js/tools/markup/covered-spans.js";

// Two lines: "abcdefghij" (10 chars × 10 px) and "klmno" after a gap, then "pqrst" below.
const BOXES = [
  { left: 100, top: 100, width: 100, height: 20, length: 10 },
  { left: 250, top: 100, width: 50, height: 20, length: 5 },
  { left: 100, top: 140, width: 50, height: 20, length: 5 },
];
const rectsOf = (covered) => covered.map(({ index, rect }) => [index, rect.left, rect.width]);

test("a drag inside one span cuts it at the start's floor and the end's ceiling", () => {
  assert.deepEqual(rectsOf(coveredSpans(BOXES, { x: 125, y: 110 }, { x: 162, y: 110 })), [[0, 120, 50]]);
});

test("points beside the spans fall back to the next span right of the start and the last span left of the end", () => {
  const cases = [
    // From before the line to past its end: both spans whole.
    [
      { x: 50, y: 110 },
      { x: 400, y: 110 },
      [
        [0, 100, 100],
        [1, 250, 50],
      ],
    ],
    // From the gap between the spans: the second from its first character.
    [{ x: 220, y: 110 }, { x: 400, y: 110 }, [[1, 250, 50]]],
    // Ending in the gap: the first span to its end.
    [{ x: 150, y: 110 }, { x: 220, y: 110 }, [[0, 150, 50]]],
    // Across lines: the rest of the first line and the start of the next.
    [
      { x: 180, y: 110 },
      { x: 120, y: 150 },
      [
        [0, 180, 20],
        [1, 250, 50],
        [2, 100, 20],
      ],
    ],
    // A start between the lines takes the span whose middle is nearest (the first line's).
    [
      { x: 100, y: 125 },
      { x: 130, y: 150 },
      [
        [0, 100, 100],
        [1, 250, 50],
        [2, 100, 30],
      ],
    ],
  ];
  for (const [start, end, expected] of cases)
    assert.deepEqual(rectsOf(coveredSpans(BOXES, start, end)), expected, JSON.stringify([start, end]));
});

test("a drag backwards covers what the same drag forwards covers", () => {
  const pairs = [
    [
      { x: 50, y: 110 },
      { x: 400, y: 110 },
    ],
    [
      { x: 125, y: 110 },
      { x: 162, y: 110 },
    ],
    [
      { x: 180, y: 110 },
      { x: 120, y: 150 },
    ],
  ];
  for (const [a, b] of pairs)
    assert.deepEqual(coveredSpans(BOXES, b, a), coveredSpans(BOXES, a, b), JSON.stringify([a, b]));
});

test("no spans cover nothing; a cut with no width is skipped", () => {
  assert.deepEqual(coveredSpans([], { x: 0, y: 0 }, { x: 10, y: 10 }), []);
  // Ending at the very start of the second span leaves it no width.
  assert.deepEqual(rectsOf(coveredSpans(BOXES, { x: 150, y: 110 }, { x: 250, y: 110 })), [[0, 150, 50]]);
});
