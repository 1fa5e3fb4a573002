import assert from "node:assert/strict";
import { test } from "node:test";
import {
  rewriteTextShowingOperationUsingOriginalBytes,
  rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps,
} from "../../../src/zez-aduz/edit/keep-bytes-rewrite";
import { singleOperation, widthTableCodec } from "./codec-fixtures";

const codec = widthTableCodec({ a: 400, b: 500, c: 600, " ": 250 });

test("the spacing-gap rewrite cuts blanked codes out and leaves their advance as a gap", () => {
  const state = { charSpacing: 0.5, wordSpacing: 3, fontSize: 10 };
  const cases: [string, string, string, string | undefined][] = [
    ["(abc) Tj", "abc", "a c", "[<61> -550 <63>] TJ"],
    // The operation's own numbers join the gap beside them; a space takes Tw as well.
    ["[(a) -20 ( b) 30 (c)] TJ", "a bc", "a  c", "[<61> -20 <20> -520 <63>] TJ"],
    ["[(a) -20 ( b) 30 (c)] TJ", "a bc", "    ", "[-470 <20> -1170] TJ"],
    ["(abc) Tj", "abc", "axc", undefined],
    ["(abc) Tj", "abc", "a  c", undefined],
    ["(abc) Tj", "abd", "a d", undefined],
    ["(abc) '", "abc", "a c", undefined],
    ["(adc) Tj", "adc", "a c", undefined],
  ];
  for (const [source, original, replacement, expected] of cases) {
    assert.equal(
      rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps(
        source,
        singleOperation(source).operation,
        original,
        replacement,
        codec,
        state,
      ),
      expected,
      `${source} → ${replacement}`,
    );
  }
  const { source, operation } = singleOperation("(abc) Tj");
  assert.equal(
    rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps(source, operation, "abc", "a c", codec, {
      ...state,
      fontSize: 0,
    }),
    undefined,
  );
  assert.equal(
    rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps(source, operation, "abc", "a c", undefined, state),
    undefined,
  );
});

test("the keep-bytes rewrite changes each string in place and keeps numbers, brackets and the other operands", () => {
  const cases: [string, string, string, string | undefined][] = [
    ["[(a\\142) -20 <6363>] TJ", "abcc", "a  c", "[(a ) -20 < 63>] TJ".replace("< 63>", "<2063>")],
    ['1 2 (abc) "', "abc", "xbc", '1 2 (xbc) "'],
    ["(abc) Tj", "abd", "xbc", undefined],
    ["(abc) Tj", "abc", "aĀc", undefined],
  ];
  for (const [source, original, replacement, expected] of cases) {
    assert.equal(
      rewriteTextShowingOperationUsingOriginalBytes(
        source,
        singleOperation(source).operation,
        original,
        replacement,
        codec,
      ),
      expected,
      source,
    );
  }
  const { source, operation } = singleOperation("(abc) Tj");
  assert.equal(rewriteTextShowingOperationUsingOriginalBytes(source, operation, "abc", "abc", undefined), undefined);
});
