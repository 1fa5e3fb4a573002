// The rules that turn the page-settings dialogs' typed values into
// settings: whole numbers clamped to each field's range, and the keyword list.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  PAGE_NUMBER_SIZE,
  WATERMARK_OPACITY_PERCENT,
  WATERMARK_SIZE,
  parseKeywords,
  wholeNumberInRange,
} from "../../../public/js/tools/page-settings/settings.js";

test("typed sizes and opacities: whole numbers, the fallback for text, clamped to the dialog's range", () => {
  const cases = [
    // [range, typed, expected]
    [PAGE_NUMBER_SIZE, "0", 8],
    [PAGE_NUMBER_SIZE, "", 12],
    [PAGE_NUMBER_SIZE, "abc", 12],
    [PAGE_NUMBER_SIZE, "14.7", 14],
    [PAGE_NUMBER_SIZE, "99", 24],
    [PAGE_NUMBER_SIZE, "-3", 8],
    [PAGE_NUMBER_SIZE, " 10 ", 10],
    [WATERMARK_SIZE, "", 48],
    [WATERMARK_SIZE, "5", 12],
    [WATERMARK_SIZE, "500", 200],
    [WATERMARK_SIZE, "72", 72],
    [WATERMARK_OPACITY_PERCENT, "", 30],
    [WATERMARK_OPACITY_PERCENT, "150", 100],
    [WATERMARK_OPACITY_PERCENT, "0", 5],
    [WATERMARK_OPACITY_PERCENT, "30", 30],
    [WATERMARK_OPACITY_PERCENT, "1e9", 5],
  ];
  for (const [range, typed, expected] of cases) {
    assert.equal(wholeNumberInRange(typed, range), expected, `"${typed}" in ${range.min}-${range.max}`);
  }
});

test("keywords: split at commas, trimmed, empty entries dropped", () => {
  assert.deepEqual(parseKeywords("a, ,b"), ["a", "b"]);
  assert.deepEqual(parseKeywords("  alpha beta ,gamma,, "), ["alpha beta", "gamma"]);
  assert.deepEqual(parseKeywords(""), []);
  assert.deepEqual(parseKeywords(undefined), []);
});
