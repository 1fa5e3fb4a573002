import assert from "node:assert/strict";
import { test } from "node:test";
import { repartitionTextAcrossOperations, repartitionTextByLengths } from "../../../src/zez-aduz/edit/repartition";

test("every part but the last takes at most its old length; the last takes the rest", () => {
  const cases: [number[], string, string[]][] = [
    [[3, 3, 3], "abcdefg", ["abc", "def", "g"]],
    [[3, 3], "abcd", ["abc", "d"]],
    [[3, 3], "abcdefgh", ["abc", "defgh"]],
    [[2, 2, 2], "a", ["a", "", ""]],
    [[1], "", [""]],
  ];
  for (const [lengths, text, parts] of cases) assert.deepEqual(repartitionTextByLengths(lengths, text), parts, text);
});

test("operations of a logical-order codec are dealt from the last one", () => {
  const rtl = { rtlLogicalOrder: true };
  assert.deepEqual(
    repartitionTextAcrossOperations(
      [
        { text: "ab", fontCodec: rtl },
        { text: "cde", fontCodec: rtl },
      ],
      "vwxyz",
    ),
    ["yz", "vwx"],
  );
  assert.deepEqual(repartitionTextAcrossOperations([{ text: "ab", fontCodec: rtl }, { text: "cde" }], "vwxyz"), [
    "vw",
    "xyz",
  ]);
});
