// Original page numbers of pages the editor adds, and the user's rotation
// arithmetic. A leaf module apart from the shared angle normaliser.

import { normalizeRotation } from "../render/rotation.js";

const QUARTER_TURN = 90;
const HALF_TURN = 180;

/**
 * Keeps the highest original page number issued in the open document.
 * Deleted pages keep their numbers taken: a new page always gets one more
 * than the highest number ever issued, so no record, OCR block or setting
 * of a deleted page shows up on it.
 */
export class OriginalPageCounter {
  constructor(highest = 0) {
    this.highest = 0;
    this.note(highest);
  }

  /** Records that `number` is in use (a loaded page count, a page box's number). */
  note(number) {
    if (Number.isInteger(number) && number > this.highest) this.highest = number;
  }

  /** Issues the next number and records it. */
  issue() {
    this.highest += 1;
    return this.highest;
  }
}

/** The stored user rotation after one more quarter turn: (stored + 90) mod 360. */
export function nextQuarterTurn(stored) {
  return normalizeRotation(normalizeRotation(stored ?? 0) + QUARTER_TURN);
}

/** True when turning from `fromDegrees` to `toDegrees` swaps the page between portrait and landscape. */
export function swapsOrientation(fromDegrees, toDegrees) {
  return normalizeRotation(fromDegrees) % HALF_TURN !== normalizeRotation(toDegrees) % HALF_TURN;
}

export { normalizeRotation };
