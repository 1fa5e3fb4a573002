// The find model's arithmetic: matches mapped back to spans (with and
// without separators), stepping with wrap-around, the count label, the
// combined text of several replacements in one span, and the mask rects.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  findSpansForMatch,
  nextResultIndex,
  pageMaskRects,
  previousResultIndex,
  replaceRangesInText,
  resultCountLabel,
} from "../../../public/js/search/match-map.js";

const items = (...texts) => texts.map((text) => ({ text }));

test("matches map to their first and last span", () => {
  const cases = [
    // [items, start, length, expected]
    [items("abc"), 0, 3, { startSpanIndex: 0, startOffset: 0, endSpanIndex: 0, endOffset: 3 }],
    // The last three characters of one span and the first two of the next.
    [items("hello", "world"), 2, 5, { startSpanIndex: 0, startOffset: 2, endSpanIndex: 1, endOffset: 2 }],
    // Empty (edited) spans keep their place in the list.
    [items("ab", "", "cd"), 2, 2, { startSpanIndex: 2, startOffset: 0, endSpanIndex: 2, endOffset: 2 }],
    [items("ab", "cd", "ef"), 1, 4, { startSpanIndex: 0, startOffset: 1, endSpanIndex: 2, endOffset: 1 }],
    [items("ab"), 1, 5, null],
    [items(), 0, 1, null],
  ];
  for (const [list, start, length, expected] of cases) {
    assert.deepEqual(findSpansForMatch(list, start, length), expected, JSON.stringify([list, start, length]));
  }
});

test("separators after spans move the next span's offsets", () => {
  const list = [{ text: "red", separatorAfter: " " }, { text: "fox" }];
  // "red fox": "fox" starts at 4, in the second span at 0.
  assert.deepEqual(findSpansForMatch(list, 4, 3), { startSpanIndex: 1, startOffset: 0, endSpanIndex: 1, endOffset: 3 });
  // "d f" crosses the separator.
  assert.deepEqual(findSpansForMatch(list, 2, 3), { startSpanIndex: 0, startOffset: 2, endSpanIndex: 1, endOffset: 1 });
  // A match starting on the separator starts with the next span.
  assert.deepEqual(findSpansForMatch(list, 3, 2), { startSpanIndex: 1, startOffset: 0, endSpanIndex: 1, endOffset: 1 });
});

test("next and previous wrap around; the label reads position / total", () => {
  assert.deepEqual(
    [0, 1, 2].map((index) => nextResultIndex(index, 3)),
    [1, 2, 0],
  );
  assert.deepEqual(
    [0, -1, 2].map((index) => previousResultIndex(index, 3)),
    [2, 2, 1],
  );
  assert.equal(nextResultIndex(0, 0), -1);
  assert.equal(previousResultIndex(0, 0), -1);
  assert.equal(resultCountLabel("fox", 0, 3), "1 / 3");
  assert.equal(resultCountLabel("fox", 2, 3), "3 / 3");
  assert.equal(resultCountLabel("fox", -1, 0), "0 / 0");
  assert.equal(resultCountLabel("", -1, 0), "");
});

test("several replacements in one span combine into one text", () => {
  const text = "red apple and red pear";
  assert.equal(
    replaceRangesInText(
      text,
      [
        { start: 14, end: 17 },
        { start: 0, end: 3 },
      ],
      "green",
    ),
    "green apple and green pear",
  );
  assert.equal(replaceRangesInText(text, [{ start: 0, end: 3 }], ""), " apple and red pear");
  // An overlapping range after one already replaced is passed over.
  assert.equal(
    replaceRangesInText(
      "aaa",
      [
        { start: 0, end: 2 },
        { start: 1, end: 3 },
      ],
      "b",
    ),
    "ba",
  );
});

test("masks scale edited rects by the zoom and personal-data rects by zoom over their own zoom", () => {
  const spans = [{ rect: [10, 20, 30, 40] }, { rect: [5, 5, 5, 9] }, { rect: [1, 2, Number.NaN, 4] }, { rect: null }];
  const pii = [{ rect: [40, 40, 60, 50], zoom: 2 }, { rect: [0, 0, 10, 10] }];
  assert.deepEqual(pageMaskRects(spans, pii, 2), [
    [20, 40, 60, 80],
    [40, 40, 60, 50],
    [0, 0, 20, 20],
  ]);
  assert.deepEqual(pageMaskRects(spans, [], 0), [[10, 20, 30, 40]]);
  assert.deepEqual(pageMaskRects([], [], 1), []);
});
