// Table arithmetic: border drags keep the pair's sum within their minimums,
// the whole-table resize per handle with its one-fifth floor, the insert
// place, Tab order and the values the bar reads.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  MIN_COLUMN_WIDTH,
  MIN_ROW_HEIGHT,
  effectiveBorderWidth,
  effectiveFontSize,
  insertPosition,
  nextCell,
  screenFontList,
  splitBorder,
  tableResize,
  tableSize,
} from "../../../../public/js/tools/table/geometry.js";

test("a border drag moves the share between two neighbours and stops at the minimum on either side", () => {
  const cases = [
    [
      [80, 80, 10, MIN_COLUMN_WIDTH],
      [90, 70],
    ],
    [
      [80, 80, -300, MIN_COLUMN_WIDTH],
      [20, 140],
    ],
    [
      [80, 80, 300, MIN_COLUMN_WIDTH],
      [140, 20],
    ],
    [
      [28, 28, -100, MIN_ROW_HEIGHT],
      [21, 35],
    ],
    [
      [28, 28, 100, MIN_ROW_HEIGHT],
      [35, 21],
    ],
    // The last column or row has no neighbour: nothing moves.
    [
      [80, 0, 40, MIN_COLUMN_WIDTH],
      [80, 0],
    ],
  ];
  for (const [args, expected] of cases) assert.deepEqual(splitBorder(...args), expected, String(args));
});

test("the whole-table resize widens and moves by handle, never below a fifth, and keeps scale 1 for a zero start", () => {
  const start = { left: 100, top: 50, width: 200, height: 100 };
  const cases = [
    ["bottom-right", 100, 50, { scaleX: 1.5, scaleY: 1.5, left: 100, top: 50 }],
    ["top-left", 20, 10, { scaleX: 0.9, scaleY: 0.9, left: 120, top: 60 }],
    ["middle-right", 50, 80, { scaleX: 1.25, scaleY: 1, left: 100, top: 50 }],
    ["middle-top", 50, -50, { scaleX: 1, scaleY: 1.5, left: 100, top: 0 }],
    ["bottom-right", -400, -400, { scaleX: 0.2, scaleY: 0.2, left: 100, top: 50 }],
    ["top-right", -1000, 1000, { scaleX: 0.2, scaleY: 0.2, left: 100, top: 1050 }],
  ];
  for (const [handle, dx, dy, expected] of cases)
    assert.deepEqual(tableResize(start, handle, dx, dy), expected, handle);
  assert.deepEqual(tableResize({ left: 0, top: 0, width: 0, height: 0 }, "bottom-right", 30, 30), {
    scaleX: 1,
    scaleY: 1,
    left: 0,
    top: 0,
  });
});

test("a new table is centred in the visible part, 50 px × zoom below its top, in base px", () => {
  const visible = { left: 300, top: 120, width: 600 };
  const pageRect = { left: 200, top: -400 };
  // 5 columns are 400 base px: at zoom 2, 800 screen px centred on 100 + 300.
  assert.deepEqual(insertPosition(3, 5, visible, pageRect, 2), { x: (100 + 300 - 400) / 2, y: (520 + 100) / 2 });
  assert.deepEqual(insertPosition(1, 1, visible, pageRect, 1), { x: 100 + 300 - 40, y: 520 + 50 });
});

test("the size follows row 0's widths and each row's first height; Tab runs along rows and ends after the last cell", () => {
  const record = {
    cells: [
      [
        { width: 30, height: 40 },
        { width: 50, height: 99 },
      ],
      [
        { width: 7, height: 21 },
        { width: 7, height: 1 },
      ],
    ],
  };
  assert.deepEqual(tableSize(record), { width: 80, height: 61 });
  assert.deepEqual(nextCell(0, 0, 2, 3), { row: 0, col: 1 });
  assert.deepEqual(nextCell(0, 2, 2, 3), { row: 1, col: 0 });
  assert.equal(nextCell(1, 2, 2, 3), null);
});

test("border weight 0, empty or unreadable counts as 1; font size defaults to 12; unknown families get the helvetica list", () => {
  for (const [value, expected] of [
    [0, 1],
    ["", 1],
    ["x", 1],
    [2.5, 2.5],
    ["3", 3],
  ])
    assert.equal(effectiveBorderWidth(value), expected);
  for (const [value, expected] of [
    ["", 12],
    ["abc", 12],
    [0, 12],
    ["20", 20],
  ])
    assert.equal(effectiveFontSize(value), expected);
  assert.equal(screenFontList("courier"), '"Courier New", Courier, monospace');
  assert.equal(screenFontList("TimesNewRoman"), '"Times New Roman", Times, serif');
  assert.equal(screenFontList("papyrus"), "Helvetica, Arial, sans-serif");
});
