// The pure parts of the page operations: which thumbnails a click selects,
// which pages a deletion removes, where a dragged thumbnail lands, how fast
// the pane scrolls, how a list reorders, the numbers new pages take and
// the quarter turns.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const PAGES = "../../../public/js/pages/";
const { selectionAfterClick, pagesToDelete, pageAfterDeletion } = await import(`${PAGES}selection-math.js`);
const { mouseInsertionIndex, touchInsertionIndex, mouseAutoScrollSpeed, touchAutoScrollStep, clampScroll, moveItem } =
  await import(`${PAGES}reorder-math.js`);
const { OriginalPageCounter, nextQuarterTurn, swapsOrientation, normalizeRotation } = await import(
  `${PAGES}page-numbers.js`
);

const sorted = (set) => [...set].sort((a, b) => a - b);

describe("selection by click", () => {
  const cases = [
    ["a plain click selects only the clicked one", { selected: [0, 3], anchor: 0, clicked: 2 }, [2], 2],
    [
      "Shift selects from the anchor, replacing",
      { selected: [0], anchor: 4, clicked: 1, shift: true },
      [1, 2, 3, 4],
      4,
    ],
    [
      "Shift without an anchor selects the clicked one",
      { selected: [], anchor: null, clicked: 2, shift: true },
      [2],
      2,
    ],
    [
      "Shift with Ctrl adds the range",
      { selected: [0], anchor: 2, clicked: 3, shift: true, toggle: true },
      [0, 2, 3],
      2,
    ],
    ["Ctrl adds and anchors", { selected: [1], anchor: 1, clicked: 3, toggle: true }, [1, 3], 3],
    [
      "Ctrl removes the anchor; the lowest remaining anchors",
      { selected: [1, 3, 4], anchor: 3, clicked: 3, toggle: true },
      [1, 4],
      1,
    ],
    ["Ctrl removes another; the anchor stays", { selected: [1, 3], anchor: 3, clicked: 1, toggle: true }, [3], 3],
    ["Ctrl removes the last one; no anchor", { selected: [2], anchor: 2, clicked: 2, toggle: true }, [], null],
  ];
  for (const [name, input, expected, anchor] of cases) {
    test(name, () => {
      const result = selectionAfterClick({ ...input, selected: new Set(input.selected) });
      assert.deepEqual([sorted(result.selected), result.anchor], [expected, anchor]);
    });
  }
});

describe("pages a deletion removes and the page selected afterwards", () => {
  test("the selected pages, highest first, once each; else the last clicked one", () => {
    assert.deepEqual(pagesToDelete([2, 4, 2]), [4, 2]);
    assert.deepEqual(pagesToDelete([], 3), [3]);
    assert.deepEqual(pagesToDelete([], null), []);
    assert.deepEqual(pagesToDelete([0, 1.5, -1, 2]), [2]);
  });

  test("the lowest deleted number, else the new last page; none when nothing is left", () => {
    assert.equal(pageAfterDeletion([4, 2], 3), 2);
    assert.equal(pageAfterDeletion([5, 4], 3), 3);
    assert.equal(pageAfterDeletion([1], 0), null);
  });
});

describe("insertion place of a dragged thumbnail", () => {
  // Three thumbnails 100 px tall with 20 px gaps: 0-100, 120-220, 240-340.
  const rects = [
    { top: 0, bottom: 100 },
    { top: 120, bottom: 220 },
    { top: 240, bottom: 340 },
  ];
  const cases = [
    [-30, 0, "above the first: before it"],
    [30, 0, "in the first's upper half: before it"],
    [90, 1, "in the first's lower half: after it"],
    [115, 1, "in the gap: the nearest edge"],
    [225, 2, "just below the second: after it"],
    [400, 3, "below the last: the end"],
  ];
  for (const [y, expected, name] of cases) {
    test(`mouse at ${y}: ${name}`, () => assert.equal(mouseInsertionIndex(y, rects), expected));
  }

  test("ties go to the first place found; no thumbnail: the start", () => {
    assert.equal(mouseInsertionIndex(110, rects), 1);
    assert.equal(mouseInsertionIndex(50, []), 0);
  });

  test("a finger goes before the first thumbnail whose middle is below it, else the end", () => {
    assert.equal(touchInsertionIndex(40, rects), 0);
    assert.equal(touchInsertionIndex(60, rects), 1);
    assert.equal(touchInsertionIndex(300, rects), 3);
  });
});

describe("auto-scroll near the pane's edges", () => {
  test("a mouse scrolls 5 px at the zone's inner border, rising to 20 px at the edge", () => {
    const [top, bottom] = [100, 900];
    assert.equal(mouseAutoScrollSpeed(500, top, bottom), 0);
    assert.equal(mouseAutoScrollSpeed(200, top, bottom), 0);
    assert.equal(mouseAutoScrollSpeed(199, top, bottom), -5.15);
    assert.equal(mouseAutoScrollSpeed(150, top, bottom), -12.5);
    assert.equal(mouseAutoScrollSpeed(100, top, bottom), -20);
    assert.equal(mouseAutoScrollSpeed(900, top, bottom), 20);
    assert.equal(mouseAutoScrollSpeed(850, top, bottom), 12.5);
    assert.equal(mouseAutoScrollSpeed(40, top, bottom), -20, "beyond the edge: full speed");
  });

  test("a finger scrolls 8 px per move within 60 px of an edge", () => {
    assert.deepEqual(
      [touchAutoScrollStep(130, 100, 900), touchAutoScrollStep(500, 100, 900), touchAutoScrollStep(860, 100, 900)],
      [-8, 0, 8],
    );
  });

  test("scrolling stays within the scroll range", () => {
    assert.deepEqual(
      [clampScroll(3, -20, 500), clampScroll(495, 20, 500), clampScroll(100, 20, 500), clampScroll(0, 5, -10)],
      [0, 500, 120, 0],
    );
  });
});

describe("moving one item of a list", () => {
  const list = [1, 2, 3, 4, 5];
  const cases = [
    [3, 0, [4, 1, 2, 3, 5]],
    [0, 5, [2, 3, 4, 5, 1]],
    [1, 4, [1, 3, 4, 2, 5]],
    [2, 2, [1, 2, 3, 4, 5]],
    [2, 3, [1, 2, 3, 4, 5]],
    [7, 0, [1, 2, 3, 4, 5]],
    [0, 9, [1, 2, 3, 4, 5]],
  ];
  for (const [from, to, expected] of cases) {
    test(`from ${from} to before ${to}`, () => {
      assert.deepEqual(moveItem(list, from, to), expected);
      assert.deepEqual(list, [1, 2, 3, 4, 5], "the input list is left alone");
    });
  }
});

describe("original numbers of new pages", () => {
  test("one more than the highest ever issued, never a number given back by a deletion", () => {
    const counter = new OriginalPageCounter(5);
    assert.equal(counter.issue(), 6);
    counter.note(3);
    assert.equal(counter.issue(), 7);
    counter.note(12);
    assert.equal(counter.issue(), 13);
  });

  test("a counter ignores numbers that are not whole and positive", () => {
    const counter = new OriginalPageCounter(Number.NaN);
    counter.note(2.5);
    counter.note(-4);
    assert.equal(counter.issue(), 1);
  });
});

describe("quarter turns", () => {
  test("each turn adds 90 and wraps at 360", () => {
    assert.deepEqual([0, 90, 180, 270, undefined].map(nextQuarterTurn), [90, 180, 270, 0, 90]);
  });

  test("angles normalise into 0..359; only odd quarter differences swap the orientation", () => {
    assert.deepEqual([-90, 450, 720, 45].map(normalizeRotation), [270, 90, 0, 0]);
    assert.deepEqual(
      [
        [0, 90],
        [90, 270],
        [0, 180],
        [270, 0],
      ].map(([a, b]) => swapsOrientation(a, b)),
      [true, false, false, true],
    );
  });
});
