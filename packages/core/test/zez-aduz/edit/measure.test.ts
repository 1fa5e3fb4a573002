import assert from "node:assert/strict";
import { test } from "node:test";
import {
  approximateGroupCoverageWidth,
  buildMeasurementProfile,
  clearMeasuredWidthCache,
  measureReplacementWidth,
  type TextMeasureContext,
} from "../../../src/zez-aduz/edit/measure";
import type { AlignedTextGroup } from "../../../src/zez-aduz/text/page-alignment";

/** A context measuring 0.5 em per character, counting how often it is asked. */
function halfEmContext(): TextMeasureContext & { calls: number; fonts: string[] } {
  return {
    font: "",
    calls: 0,
    fonts: [],
    measureText(text: string) {
      this.calls += 1;
      this.fonts.push(this.font);
      return { width: 0.5 * Number.parseFloat(this.font) * text.length };
    },
  };
}

const plain = { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 };

test("widths are measured in the family at the size, with spacing, scale and calibration, and cached", () => {
  clearMeasuredWidthCache();
  const context = halfEmContext();
  const measure = (text: string, profile = plain, size = 10, family: string | undefined = " Helv ") =>
    measureReplacementWidth(text, size, family, 3, profile, () => context);
  assert.equal(measure(""), 0);
  assert.equal(measure("ab cd"), 25);
  assert.deepEqual(context.fonts, ["10px Helv"]);
  // Tc once per gap between characters (4), Tw once per space (1), then scale 80 % and calibration 2.
  assert.equal(
    measure("ab cd", { horizontalScale: 80, charSpacing: 0.5, wordSpacing: 1, calibration: 2 }),
    2 * 0.8 * 28,
  );
  assert.equal(context.calls, 1, "the second measure of the same text came from the cache");
  // A font size below 1 is measured at 1.
  assert.equal(measure("ab", plain, 0.25, "Other"), 1);
  // Without a family or a context, the fallback average per character.
  assert.equal(measure("abcd", plain, 10, ""), 12);
  assert.equal(
    measureReplacementWidth("abcd", 10, "Nowhere", -1, plain, () => undefined),
    0,
  );
  assert.equal(
    measureReplacementWidth("abcd", 10, "Nowhere", 2, { ...plain, horizontalScale: Number.NaN }, () => null),
    8,
  );
});

function group(text: string, width: number, fontSize = 10): AlignedTextGroup {
  return {
    page: 1,
    text,
    width,
    fontSize,
    fontFamily: "Helv",
    unverifiedText: false,
    textItemIndexes: [],
    start: 0,
    end: text.length,
    x: 0,
    y: 0,
    endX: width,
    endY: 0,
    directionX: 1,
    directionY: 0,
    measurementProfile: { ...plain },
    showOperations: [
      {
        streamPlanIndex: 0,
        operationIndex: 0,
        text,
        operator: "Tj",
        horizontalScale: 90,
        charSpacing: 0.2,
        wordSpacing: 0,
        fontSize,
      },
    ],
  };
}

test("a group's calibration makes its own text measure as wide as the renderer reported", () => {
  clearMeasuredWidthCache();
  const profile = buildMeasurementProfile(group("abcd", 27), halfEmContext);
  // Uncalibrated: (4 × 5 + 3 × 0.2) × 0.9 = 18.54.
  assert.deepEqual(
    { ...profile, calibration: Number(profile.calibration.toFixed(6)) },
    { horizontalScale: 90, charSpacing: 0.2, wordSpacing: 0, calibration: Number((27 / 18.54).toFixed(6)) },
  );
  assert.equal(measureReplacementWidth("abcd", 10, "Helv", 0, profile, halfEmContext), 27);
  assert.equal(buildMeasurementProfile(group("abcd", 0), halfEmContext).calibration, 1);
});

test("the replaced width is the group's width by share of characters, or half the size per character", () => {
  assert.equal(approximateGroupCoverageWidth(group("abcdefghij", 50), 2, 6), 20);
  assert.equal(approximateGroupCoverageWidth(group("abcdefghij", 0, 12), 2, 6), 24);
  assert.equal(approximateGroupCoverageWidth(group("abcdefghij", 0, 0.5), 0, 3), 1.5);
  assert.equal(approximateGroupCoverageWidth(group("abc", 50), 2, 2), 0);
});
