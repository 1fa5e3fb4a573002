import assert from "node:assert/strict";
import { test } from "node:test";
import {
  allowsPathPrecisionReduction,
  getFlateCompressionLevel,
  getJpegCompressionProfile,
  levelRecord,
  rasterLevel,
  recompressesImagesForLevel,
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

test("one record per level holds the image, path and rasterisation settings the optimizer's steps read", () => {
  const rows = ["none", "low", "medium", "high", "max"].map((level) => [
    level,
    recompressesImagesForLevel(level),
    allowsPathPrecisionReduction(level),
    rasterLevel(level)?.scale ?? null,
    rasterLevel(level)?.fidelityLimit ?? null,
  ]);
  assert.deepEqual(rows, [
    ["none", false, false, null, null],
    ["low", false, false, null, null],
    ["medium", true, false, null, null],
    ["high", true, true, 1.5, 3],
    ["max", true, true, 1, 4],
  ]);
  for (const level of ["low", "medium", "high", "max"]) {
    const record = levelRecord(level);
    assert.ok(record && Object.isFrozen(record), level);
    assert.equal(record.jpeg, getJpegCompressionProfile(level));
    assert.equal(record.flateLevel, getFlateCompressionLevel(level));
  }
  for (const level of ["none", "constructor", "__proto__"]) assert.equal(levelRecord(level), null, level);
});
