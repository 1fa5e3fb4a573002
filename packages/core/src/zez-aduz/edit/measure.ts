// Widths of replacement text in page units: measured by a 2D canvas
// context the caller passes in (or an average width without one), with the
// group's spacing and scale, and calibrated against the width the renderer
// reported for the group's own text.

import type { AlignedTextGroup, MeasurementProfile } from "../text/page-alignment";

/** The part of a 2D canvas context the measurement uses. */
export interface TextMeasureContext {
  font: string;
  measureText(text: string): { width: number };
}

/** Answers the measuring context of the call, or none when the environment has no canvas. */
export type MeasureContextProvider = () => TextMeasureContext | null | undefined;

export type { MeasurementProfile } from "../text/page-alignment";

export const DEFAULT_MEASUREMENT_PROFILE: Readonly<MeasurementProfile> = {
  horizontalScale: 100,
  charSpacing: 0,
  wordSpacing: 0,
  calibration: 1,
};

// Measured widths outlive a call (the same words recur from call to call);
// the cache is emptied when it grows past this many entries.
const MAX_CACHED_WIDTHS = 20_000;
const widthCache = new Map<string, number>();
const FULL_SCALE = 100;
const MIN_MEASURED_FONT_SIZE = 1;
const SPACE = " ";
const FALLBACK_WIDTH_PER_SIZE = 0.5;

function measureWithContext(
  text: string,
  fontSize: number,
  family: string,
  getContext: MeasureContextProvider,
): number | undefined {
  const key = `${family}|${fontSize}|${text}`;
  const cached = widthCache.get(key);
  if (cached !== undefined) return cached;
  const context = getContext();
  if (!context) return undefined;
  context.font = `${Math.max(MIN_MEASURED_FONT_SIZE, fontSize)}px ${family}`;
  const width = context.measureText(text).width;
  if (!Number.isFinite(width) || width <= 0) return undefined;
  if (widthCache.size >= MAX_CACHED_WIDTHS) widthCache.clear();
  widthCache.set(key, width);
  return width;
}

function countSpaces(text: string): number {
  let count = 0;
  for (const character of text) if (character === SPACE) count += 1;
  return count;
}

/**
 * The width of `text` in page units: measured in the family at the font
 * size (an average `fallbackAverageWidth` per character without a family,
 * context or usable measure), plus Tc per gap between characters and Tw
 * per space, times the horizontal scale, never below 0, times the
 * profile's calibration. An empty text measures 0.
 */
export function measureReplacementWidth(
  text: string,
  fontSize: number,
  fontFamily: string | undefined,
  fallbackAverageWidth: number,
  profile: MeasurementProfile | undefined,
  getContext: MeasureContextProvider,
): number {
  if (text === "") return 0;
  const { horizontalScale, charSpacing, wordSpacing, calibration } = profile ?? DEFAULT_MEASUREMENT_PROFILE;
  const family = fontFamily?.trim() ?? "";
  const measured = family === "" ? undefined : measureWithContext(text, fontSize, family, getContext);
  let width = measured ?? Math.max(0, Number.isFinite(fallbackAverageWidth) ? fallbackAverageWidth : 0) * text.length;
  width += (Number.isFinite(charSpacing) ? charSpacing : 0) * Math.max(0, text.length - 1);
  width += (Number.isFinite(wordSpacing) ? wordSpacing : 0) * countSpaces(text);
  width *= Number.isFinite(horizontalScale) ? horizontalScale / FULL_SCALE : 1;
  return Math.max(0, width) * Math.max(0, Number.isFinite(calibration) ? calibration : 1);
}

/**
 * A group's measurement profile: the scale and spacing of its first show
 * operation, and the calibration that makes its own text measure as wide
 * as the renderer reported (1 when either width is not positive).
 */
export function buildMeasurementProfile(
  group: AlignedTextGroup,
  getContext: MeasureContextProvider,
): MeasurementProfile {
  const first = group.showOperations[0];
  const profile: MeasurementProfile = {
    horizontalScale: first?.horizontalScale ?? FULL_SCALE,
    charSpacing: first?.charSpacing ?? 0,
    wordSpacing: first?.wordSpacing ?? 0,
    calibration: 1,
  };
  const average = group.text.length > 0 ? group.width / group.text.length : 0;
  const measured = measureReplacementWidth(group.text, group.fontSize, group.fontFamily, average, profile, getContext);
  if (measured > 0 && group.width > 0) profile.calibration = group.width / measured;
  return profile;
}

/**
 * The width the characters [start, end) of a group cover: the group's
 * width times their share of its text, or half the font size (at least 1)
 * per character when that is not a positive number; 0 for none.
 */
export function approximateGroupCoverageWidth(
  group: Pick<AlignedTextGroup, "text" | "width" | "fontSize">,
  start: number,
  end: number,
): number {
  const covered = Math.max(0, end - start);
  if (covered === 0) return 0;
  const share = group.width * (covered / group.text.length);
  if (Number.isFinite(share) && share > 0) return share;
  return Math.max(group.fontSize, 1) * covered * FALLBACK_WIDTH_PER_SIZE;
}

/** Forgets every cached width (tests, and a worker that changes fonts). */
export function clearMeasuredWidthCache(): void {
  widthCache.clear();
}
