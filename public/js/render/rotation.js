// Page rotation angles. A page's /Rotate may be negative, 360 or more, or
// not a multiple of 90 in damaged files; every placement works with the
// angle the viewer shows, normalised into 0..359.

const QUARTER_TURN = 90;
const FULL_TURN = 360;

/**
 * `degrees` normalised into 0..359, the way the rendering library reads
 * /Rotate: a value that is not a multiple of 90 (or not a number) counts as 0.
 */
export function normalizeRotation(degrees) {
  const value = Number(degrees);
  if (!Number.isFinite(value) || value % QUARTER_TURN !== 0) return 0;
  return ((value % FULL_TURN) + FULL_TURN) % FULL_TURN;
}

/** The total rotation shown for a page: its own /Rotate plus the user's turn, normalised. */
export function totalRotation(ownRotation, userRotation = 0) {
  return normalizeRotation(normalizeRotation(ownRotation) + normalizeRotation(userRotation ?? 0));
}
