import assert from "node:assert/strict";
import { test } from "node:test";
import {
  mutationsOverlap,
  planOccurrenceMutations,
  recordCarryOverDeltas,
} from "../../../src/zez-aduz/edit/occurrence-plan";
import type { TextMutation } from "../../../src/zez-aduz/edit/replacement-partition";
import type { AlignedTextGroup, PageAlignment } from "../../../src/zez-aduz/text/page-alignment";

function group(x: number, y: number, text: string): AlignedTextGroup {
  return {
    page: 1,
    text,
    unverifiedText: false,
    textItemIndexes: [],
    start: 0,
    end: text.length,
    x,
    width: 5 * text.length,
    endX: x + 5 * text.length,
    y,
    endY: y,
    fontSize: 10,
    directionX: 1,
    directionY: 0,
    showOperations: [],
    measurementProfile: { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 },
  };
}

// Groups 0-1 share a line, 2 is on the next line, 3 follows it on that line.
const alignment: PageAlignment = {
  pageNumber: 1,
  streamPlans: [],
  pageText: "",
  formUseCounts: new Map(),
  groups: [group(72, 700, "alpha"), group(110, 700, "beta"), group(72, 680, "gamma"), group(110, 680, "delta")],
};

const change = (groupIndex: number, widthDelta: number): TextMutation => ({
  groupIndex,
  start: 0,
  end: 1,
  replacement: "x",
  widthDelta,
});

test("each line run of an occurrence leaves its summed width change to the run's last group", () => {
  const carryOver = new Map<number, number>();
  recordCarryOverDeltas(alignment, [change(0, 2), change(1, 3), change(2, -1), change(3, 4)], carryOver);
  assert.deepEqual(
    [...carryOver],
    [
      [1, 5],
      [3, 3],
    ],
  );
  recordCarryOverDeltas(alignment, [change(1, 1)], carryOver);
  assert.deepEqual(
    [...carryOver],
    [
      [1, 6],
      [3, 3],
    ],
  );
});

test("one group: the measured width minus the replaced share of the group; a deletion keeps its width", () => {
  const noContext = () => undefined;
  const occurrence = { spans: [{ groupIndex: 1, localStart: 1, localEnd: 3 }] };
  // No context: the replacement measures at the replaced width per character, 5 each.
  assert.deepEqual(planOccurrenceMutations(alignment, occurrence, "wxyz", noContext), [
    { groupIndex: 1, start: 1, end: 3, replacement: "wxyz", widthDelta: 10 },
  ]);
  assert.deepEqual(planOccurrenceMutations(alignment, occurrence, "", noContext), [
    { groupIndex: 1, start: 1, end: 3, replacement: "", widthDelta: 0, keepsWidth: true },
  ]);
});

test("mutations overlap only on shared characters of one group", () => {
  const at = (groupIndex: number, start: number, end: number): TextMutation => ({
    groupIndex,
    start,
    end,
    replacement: "",
    widthDelta: 0,
  });
  assert.equal(mutationsOverlap(at(0, 0, 3), at(0, 2, 5)), true);
  assert.equal(mutationsOverlap(at(0, 0, 3), at(0, 3, 5)), false);
  assert.equal(mutationsOverlap(at(0, 0, 3), at(1, 0, 3)), false);
});
