// Page specifications: the parts reported invalid and the pages selected,
// against a ten-page document unless a case says otherwise.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { assertWithinBaseline } from "../support/timing.mjs";

const { findInvalidPages, parsePageRangeIndices, resolvePageSpecIndices } =
  await import("../../../public/js/pages/page-ranges.js");

const ALL_TEN = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];

describe("page specifications", () => {
  // [specification, total, invalid parts, selected indices]
  const cases = [
    ["1-3, 5", 10, [], [0, 1, 2, 4]],
    ["5-3", 10, [], [2, 3, 4]],
    [" ALL ", 10, [], ALL_TEN],
    ["", 10, [], ALL_TEN],
    ["  ", 10, [], ALL_TEN],
    ["2,2,x", 10, ["x"], [1]],
    ["0-3", 10, ["0-3"], [0, 1, 2]],
    ["0", 10, ["0"], []],
    ["9-12", 10, ["9-12"], [8, 9]],
    ["11", 10, ["11"], []],
    ["3-", 10, ["3-"], []],
    ["-3", 10, ["-3"], []],
    ["a-b, 4", 10, ["a-b"], [3]],
    ["x, 12, 2-y, 1", 10, ["x", "12", "2-y"], [0]],
    [",, ,", 10, ["(empty)"], []],
    ["1, , 3", 10, [], [0, 2]],
    ["3abc", 10, [], [2]],
    ["4-6-8", 10, [], [3, 4, 5]],
    ["10-1", 10, [], ALL_TEN],
    ["1-3", 0, ["1-3"], []],
  ];
  for (const [spec, total, invalid, selected] of cases) {
    test(JSON.stringify(spec), () => {
      assert.deepEqual(findInvalidPages(spec, total), invalid);
      assert.deepEqual(parsePageRangeIndices(spec, total), selected);
      assert.deepEqual(resolvePageSpecIndices(spec, total), selected);
    });
  }

  test("an absent specification selects every page", () => {
    assert.deepEqual(resolvePageSpecIndices(undefined, 3), [0, 1, 2]);
    assert.deepEqual(parsePageRangeIndices(null, 3), [0, 1, 2]);
    assert.deepEqual(findInvalidPages(undefined, 3), []);
  });

  test("a huge range is cut to the document before it is walked", () => {
    assert.deepEqual(parsePageRangeIndices("1-999999999", 4), [0, 1, 2, 3]);
    assert.deepEqual(parsePageRangeIndices("999999990-999999999, 2", 4), [1]);
    assert.deepEqual(findInvalidPages("1-999999999", 4), ["1-999999999"]);
    assertWithinBaseline(
      assert,
      () => {
        parsePageRangeIndices("1-999999999", 4);
        parsePageRangeIndices("999999990-999999999, 2", 4);
        findInvalidPages("1-999999999", 4);
      },
      () => {
        parsePageRangeIndices("1-4", 4);
        parsePageRangeIndices("3-4, 2", 4);
        findInvalidPages("1-4", 4);
      },
      { label: "huge ranges against the document's own" },
    );
  });
});
