// The Flate level each optimizer level writes its streams at, and the
// levels that may round path coordinates.

const FLATE_LEVELS: Readonly<Record<string, number>> = { low: 4, medium: 6, high: 9, max: 9 };

const PRECISION_REDUCTION_LEVELS: ReadonlySet<string> = new Set(["high", "max"]);

/** The Flate level of an optimizer level (4, 6, 9, 9 for low to max); null for "none" or any other text. */
export function getFlateCompressionLevel(level: string): number | null {
  return Object.hasOwn(FLATE_LEVELS, level) ? FLATE_LEVELS[level] : null;
}

/** True for the levels whose re-deflation may round path coordinates (high and max). */
export function allowsPathPrecisionReduction(level: string): boolean {
  return PRECISION_REDUCTION_LEVELS.has(level);
}
