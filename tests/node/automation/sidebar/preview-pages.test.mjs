// The page previews: which shown pages a run deletes (after the pages an
// Add Page step inserts) and the rotation each page gets; every range is
// clamped to the document before it is walked.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { deletedPositions, rotationByOriginalPage } from "../../../../public/js/automation/sidebar/preview-pages.js";
import { assertWithinBaseline } from "../../support/timing.mjs";

const boxes = (originals) => originals.map((original, index) => ({ original, position: index + 1 }));
const del = (pages) => ({ id: `d-${pages}`, type: "delete-pages", config: { pages } });
const add = (config) => ({ id: "a", type: "add-page", config });
const rot = (pages, degrees) => ({ id: `r-${pages}`, type: "rotate-pages", config: { pages, degrees } });

describe("deletion markers", () => {
  const cases = [
    ["listed pages", [del("1,3")], [1, 2, 3, 4], [1, 3]],
    ["a reversed range", [del("4-2")], [1, 2, 3, 4], [2, 3, 4]],
    ["no pages mark nothing", [del("")], [1, 2, 3], []],
    ["positions, not original numbers, are deleted", [del("1")], [3, 1, 2], [1]],
    [
      "two pages added at the start shift the deletions",
      [add({ position: "start", count: 2 }), del("3")],
      [1, 2, 3, 4],
      [1],
    ],
    ["the deleted pages may be only added ones", [add({ position: "start", count: 2 }), del("1-2")], [1, 2, 3], []],
    [
      "a page added after page 2 shifts only later pages",
      [add({ position: "after", afterPage: 2 }), del("2,4")],
      [1, 2, 3, 4],
      [2, 3],
    ],
    ["pages added at the end shift nothing", [add({ count: 5 }), del("4")], [1, 2, 3, 4], [4]],
    [
      "pages already in the editor shift nothing",
      [add({ position: "start", count: 2, pagesCreated: 2 }), del("3")],
      [1, 2, 3],
      [3],
    ],
    [
      "a count above the panel's range inserts nothing",
      [add({ position: "start", count: 1000 }), del("1")],
      [1, 2],
      [1],
    ],
  ];
  for (const [name, steps, originals, expected] of cases) {
    test(name, () =>
      assert.deepEqual(
        [...deletedPositions(steps, boxes(originals))].sort((a, b) => a - b),
        expected,
      ),
    );
  }

  test("1-999999999 marks every page of a 3-page document as quickly as 1-3 does", () => {
    const marked = deletedPositions([add({ position: "start", count: 100 }), del("1-999999999")], boxes([1, 2, 3]));
    assertWithinBaseline(
      assert,
      () => deletedPositions([add({ position: "start", count: 100 }), del("1-999999999")], boxes([1, 2, 3])),
      () => deletedPositions([add({ position: "start", count: 100 }), del("1-3")], boxes([1, 2, 3])),
      { label: "1-999999999" },
    );
    assert.deepEqual([...marked], [1, 2, 3]);
  });
});

describe("rotation preview", () => {
  const cases = [
    [
      "every page by default",
      [rot("all", 90)],
      [1, 2],
      [
        [1, 90],
        [2, 90],
      ],
    ],
    [
      "an empty page list lists every page",
      [rot("", 180)],
      [1, 2],
      [
        [1, 180],
        [2, 180],
      ],
    ],
    ["absent degrees are 90", [{ type: "rotate-pages", config: { pages: "2" } }], [1, 2], [[2, 90]]],
    [
      "sums wrap past 360 and a full turn is no mark",
      [rot("1", 270), rot("1-2", 180), rot("2", 180)],
      [1, 2],
      [[1, 90]],
    ],
    ["original page numbers after a reorder", [rot("3", 90)], [3, 1, 2], [[3, 90]]],
  ];
  for (const [name, steps, originals, expected] of cases) {
    test(name, () => assert.deepEqual([...rotationByOriginalPage(steps, boxes(originals))].sort(), expected));
  }

  test("a huge range answers as quickly as the document's own", () => {
    const rotations = rotationByOriginalPage([rot("999999999-1", 90)], boxes([1, 2, 3]));
    assertWithinBaseline(
      assert,
      () => rotationByOriginalPage([rot("999999999-1", 90)], boxes([1, 2, 3])),
      () => rotationByOriginalPage([rot("3-1", 90)], boxes([1, 2, 3])),
      { label: "999999999-1" },
    );
    assert.equal(rotations.size, 3);
  });
});
