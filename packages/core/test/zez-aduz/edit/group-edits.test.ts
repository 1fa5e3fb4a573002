import assert from "node:assert/strict";
import { test } from "node:test";
import { distributeGroupMutations } from "../../../src/zez-aduz/edit/group-edits";
import type { TextMutation } from "../../../src/zez-aduz/edit/replacement-partition";
import type { AlignedTextGroup } from "../../../src/zez-aduz/text/page-alignment";

function group(
  texts: string[],
  text = texts.join(""),
  options: { rtl?: boolean; unverified?: boolean } = {},
): AlignedTextGroup {
  return {
    page: 1,
    text,
    unverifiedText: options.unverified === true,
    textItemIndexes: [],
    start: 0,
    end: text.length,
    x: 0,
    width: 100,
    endX: 100,
    y: 0,
    endY: 0,
    fontSize: 10,
    directionX: 1,
    directionY: 0,
    measurementProfile: { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 },
    showOperations: texts.map((shown, operationIndex) => ({
      streamPlanIndex: 0,
      operationIndex,
      text: shown,
      operator: "Tj",
      horizontalScale: 100,
      charSpacing: 0,
      wordSpacing: 0,
      fontSize: 10,
      ...(options.rtl ? { fontCodec: { rtlLogicalOrder: true } as never } : {}),
    })),
  };
}

const edits = (result: ReturnType<typeof distributeGroupMutations>) =>
  result.map(({ showOperation, edits: list }) => [
    showOperation.operationIndex,
    list.map((edit) => [edit.start, edit.end, edit.replacement, edit.keepWidth === true]),
  ]);

test("a deletion keeps its width in every operation it touches; a replacement goes to the first one", () => {
  const shows = ["Hel", "lo W", "orld"];
  const deletion: TextMutation = { groupIndex: 0, start: 2, end: 5, replacement: "", widthDelta: 0, keepsWidth: true };
  assert.deepEqual(edits(distributeGroupMutations(group(shows), [deletion])), [
    [0, [[2, 3, "", true]]],
    [1, [[0, 2, "", true]]],
  ]);
  const replacement: TextMutation = { groupIndex: 0, start: 6, end: 9, replacement: "XYZW", widthDelta: 3 };
  const heading: TextMutation = { groupIndex: 0, start: 0, end: 2, replacement: "", widthDelta: 0, keepsWidth: true };
  assert.deepEqual(edits(distributeGroupMutations(group(shows), [replacement, heading])), [
    [0, [[0, 2, "", true]]],
    [1, [[3, 4, "XYZW", false]]],
    [2, [[0, 2, "", false]]],
  ]);
});

test("right-to-left groups are edited in visual order, digit runs where they are drawn", () => {
  // Logical "אב 12 גד" drawn as visual "דג 12 בא".
  const rtlGroup = group(["דג 1", "2 בא"], "אב 12 גד", { rtl: true });
  const deleteDigits: TextMutation = {
    groupIndex: 0,
    start: 3,
    end: 5,
    replacement: "",
    widthDelta: 0,
    keepsWidth: true,
  };
  assert.deepEqual(edits(distributeGroupMutations(rtlGroup, [deleteDigits])), [
    [0, [[3, 4, "", true]]],
    [1, [[0, 1, "", true]]],
  ]);
  const replaceFirst: TextMutation = { groupIndex: 0, start: 0, end: 2, replacement: "שלו", widthDelta: 1 };
  assert.deepEqual(edits(distributeGroupMutations(rtlGroup, [replaceFirst])), [[1, [[2, 4, "ולש", false]]]]);
});

test("unverified text is only ever deleted whole, and a group whose operations changed is refused", () => {
  const unverified = group(["\ue000"], "•", { unverified: true });
  const whole: TextMutation = { groupIndex: 0, start: 0, end: 1, replacement: "", widthDelta: 0, keepsWidth: true };
  assert.deepEqual(edits(distributeGroupMutations(unverified, [whole])), [[0, [[0, 1, "", true]]]]);
  assert.throws(
    () => distributeGroupMutations(unverified, [{ ...whole, replacement: "x", keepsWidth: false }]),
    /only be deleted as a whole/u,
  );
  assert.throws(() => distributeGroupMutations(group(["abc"], "abd"), [whole]), /no longer spell the aligned text/u);
});
