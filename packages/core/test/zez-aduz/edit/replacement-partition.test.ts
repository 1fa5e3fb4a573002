import assert from "node:assert/strict";
import { test } from "node:test";
import { clearMeasuredWidthCache, type TextMeasureContext } from "../../../src/zez-aduz/edit/measure";
import {
  partitionReplacementAcrossGroups,
  type ReplacementSpan,
} from "../../../src/zez-aduz/edit/replacement-partition";

const halfEm = (): TextMeasureContext => ({
  font: "",
  measureText(text: string) {
    return { width: 0.5 * Number.parseFloat(this.font) * text.length };
  },
});

function span(groupIndex: number, originalText: string, options: Partial<ReplacementSpan> = {}): ReplacementSpan {
  return {
    groupIndex,
    localStart: 0,
    localEnd: originalText.length,
    weight: 5 * originalText.length,
    originalLength: originalText.length,
    fontSize: 10,
    fontFamily: "Helv",
    fontName: "F1",
    originalText,
    measurementProfile: { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 },
    sameLineAsPrevious: true,
    ...options,
  };
}

const brief = (mutations: ReturnType<typeof partitionReplacementAcrossGroups>) =>
  mutations.map(({ replacement, widthDelta, positionShift }) => [replacement, widthDelta, positionShift]);

test("a replacement over groups of one line is cut where its width matches, off word middles", () => {
  clearMeasuredWidthCache();
  const spans = [span(0, "hello "), span(1, "world")];
  assert.deepEqual(brief(partitionReplacementAcrossGroups("good night", spans, halfEm)), [
    ["good ", -5, undefined],
    ["night", 0, -5],
  ]);
  // Groups in different fonts take the best-fit split, which weighs edge whitespace too.
  const mixed = [span(0, "hello "), span(1, "world", { fontName: "F2" })];
  assert.deepEqual(brief(partitionReplacementAcrossGroups("good night", mixed, halfEm)), [
    ["good ", -5, undefined],
    ["night", 0, -5],
  ]);
  assert.deepEqual(
    brief(partitionReplacementAcrossGroups("verylongword", mixed, halfEm))
      .map(([text]) => text)
      .join(""),
    "verylongword",
  );
});

test("groups on different lines share the replacement by length, each line a run of its own", () => {
  const spans = [span(3, "hello "), span(4, "world", { sameLineAsPrevious: false })];
  assert.deepEqual(brief(partitionReplacementAcrossGroups("abcdefgh", spans, halfEm)), [
    ["abcdef", 0, undefined],
    ["gh", -15, undefined],
  ]);
});

test("an empty replacement deletes every span with no width change, keeping the width as a gap", () => {
  const mutations = partitionReplacementAcrossGroups(
    "",
    [span(0, "hello "), span(1, "wor", { localStart: 0, localEnd: 3 })],
    halfEm,
  );
  assert.deepEqual(mutations, [
    { groupIndex: 0, start: 0, end: 6, replacement: "", widthDelta: 0, keepsWidth: true },
    { groupIndex: 1, start: 0, end: 3, replacement: "", widthDelta: 0, keepsWidth: true },
  ]);
});
