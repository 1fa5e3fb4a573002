import assert from "node:assert/strict";
import { test } from "node:test";
import {
  getFlateCompressionLevel,
  getJpegCompressionProfile,
  stripsMetadataForLevel,
  useObjectStreamsForLevel,
} from "../../../src/zez-aduz/optimize/levels";

test("each level's Flate level, object streams, metadata stripping and JPEG profile", () => {
  const rows = ["none", "low", "medium", "high", "max"].map((level) => [
    level,
    getFlateCompressionLevel(level),
    useObjectStreamsForLevel(level),
    stripsMetadataForLevel(level),
    getJpegCompressionProfile(level)?.quality ?? null,
  ]);
  assert.deepEqual(rows, [
    ["none", null, false, false, null],
    ["low", 4, false, false, 92],
    ["medium", 6, true, false, 86],
    ["high", 9, true, true, 78],
    ["max", 9, true, true, 68],
  ]);
});

test("texts that are not levels select nothing, inherited names included", () => {
  for (const level of ["", "Medium", "maximum", "constructor", "__proto__", "toString"]) {
    assert.equal(getJpegCompressionProfile(level), null, level);
    assert.equal(getFlateCompressionLevel(level), null, level);
    assert.equal(useObjectStreamsForLevel(level), false, level);
  }
});
