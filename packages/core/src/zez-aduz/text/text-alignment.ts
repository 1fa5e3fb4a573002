// Ties a page's show operations to the renderer's text items: consecutive
// show operations and consecutive items form one group when their texts
// are equal once whitespace is ignored. Where a stretch does not match, a
// bounded search for a restart point may skip a few elements on either side.

import { isPredominantlyRightToLeft } from "../fonts/font-text-codec";
import { visualToLogicalOrder } from "./logical-order";
import { removeWhitespace } from "./page-text";
import { normalizeAsRenderer } from "./renderer-normalization";

/** Elements skipped on either side when looking for a restart point. */
export const ALIGNMENT_RESYNC_WINDOW = 12;
/** Non-whitespace item characters a restart run needs before it is trusted. */
export const ALIGNMENT_RESYNC_MIN_ANCHOR_LENGTH = 4;

/** The show operation fields alignment reads. */
export interface AlignableShowOperation {
  text: string;
  fontCodec?: { rtlLogicalOrder?: boolean };
}

/** The item fields alignment reads. */
export interface AlignableTextItem {
  text: string;
}

/** One aligned run: show operations [showStart, showEnd) with items [itemStart, itemEnd). */
export interface AlignedRun {
  showStart: number;
  showEnd: number;
  itemStart: number;
  itemEnd: number;
  /** The item text for an unverified run, otherwise the show text in logical order. */
  text: string;
  /** Accepted without equal texts (a one-glyph run the codec could not decode). */
  unverified: boolean;
}

export type TextAlignment =
  | {
      ok: true;
      groups: AlignedRun[];
      skippedShowIndexes: number[];
      skippedItemIndexes: number[];
      resyncReason?: string;
    }
  | { ok: false; reason: string };

type RunAttempt = { ok: true; run: AlignedRun } | { ok: false; reason: string };

const LETTER_DIGIT_OR_SPACE = /[\p{L}\p{Nd}\s]/u;
const MAX_UNDECODED_GLYPH_TEXT = 2;

function isWhitespaceOnly(text: string): boolean {
  return removeWhitespace(text).length === 0;
}

function codePointCount(text: string): number {
  return Array.from(text).length;
}

// Text a codec could not decode: one or two characters, none a letter, a
// digit or whitespace (a private-use glyph, a replacement character).
function looksUndecoded(showText: string): boolean {
  const characters = Array.from(showText.trim());
  return (
    characters.length > 0 &&
    characters.length <= MAX_UNDECODED_GLYPH_TEXT &&
    !characters.some((character) => LETTER_DIGIT_OR_SPACE.test(character))
  );
}

function quoted(text: string): string {
  return `"${text}"`;
}

/** Character comparisons one page's alignment may make, resynchronisation included. */
export const MAX_ALIGNMENT_WORK = 20_000_000;

/** What is left of a page's comparison allowance; alignment gives up with a reason when it runs out. */
export interface AlignmentBudget {
  workLeft: number;
}

class AlignmentBudgetExhausted extends Error {}

function spend(budget: AlignmentBudget | undefined, work: number): void {
  if (!budget) return;
  budget.workLeft -= work;
  if (budget.workLeft < 0) throw new AlignmentBudgetExhausted();
}

// The UTF-16 units of text with whitespace removed, kept in a growable
// typed array: alignment appends every element's text here, and indexed
// writes cost far less than array pushes or a regular-expression pass.
class KeyCodes {
  codes = new Uint16Array(256);
  length = 0;

  /** Empties the buffer for the next run, keeping its storage. */
  reset(): this {
    this.length = 0;
    return this;
  }

  append(text: string): void {
    const needed = this.length + text.length;
    if (needed > this.codes.length) {
      const grown = new Uint16Array(Math.max(needed, this.codes.length * 2));
      grown.set(this.codes.subarray(0, this.length));
      this.codes = grown;
    }
    const { codes } = this;
    let length = this.length;
    for (let index = 0; index < text.length; index += 1) {
      const code = text.charCodeAt(index);
      if (!isWhitespaceUnit(code)) codes[length++] = code;
    }
    this.length = length;
  }
}

// Scratch buffers of `tryAlignTextGroup`, which runs to its end before it is called again.
const SHOW_KEY_CODES = new KeyCodes();
const ITEM_KEY_CODES = new KeyCodes();

// The units /\s/u matches; all lie in the Basic Multilingual Plane, so a
// surrogate is never whitespace and text can be read unit by unit.
function isWhitespaceUnit(code: number): boolean {
  if (code < 0x80) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

function countRightToLeft(text: string): { rightToLeft: number; total: number } {
  let rightToLeft = 0;
  let total = 0;
  for (const character of text) {
    total += 1;
    // One character is predominantly right-to-left exactly when it is right-to-left.
    if (isPredominantlyRightToLeft(character)) rightToLeft += 1;
  }
  return { rightToLeft, total };
}

/**
 * Aligns one run from the given positions. Each step the side whose
 * accumulated text (whitespace removed) is not longer takes its next
 * element, the show side on a tie, until both texts are equal. Right-to-left
 * show text of logical-order codecs is compared reversed, as a suffix.
 * Left-to-right texts are compared incrementally, each character once.
 */
export function tryAlignTextGroup(
  shows: readonly AlignableShowOperation[],
  items: readonly AlignableTextItem[],
  showStart: number,
  itemStart: number,
  budget?: AlignmentBudget,
): RunAttempt {
  let showEnd = showStart + 1;
  let itemEnd = itemStart + 1;
  let visualShowText = shows[showStart].text;
  let itemText = items[itemStart].text;
  const showCodes = SHOW_KEY_CODES.reset();
  const itemCodes = ITEM_KEY_CODES.reset();
  showCodes.append(visualShowText);
  itemCodes.append(itemText);
  let agreed = 0;
  let allLogicalOrder = shows[showStart].fontCodec?.rtlLogicalOrder === true;
  // Only logical-order codecs are ever compared reversed, so only they are tallied.
  const tally = allLogicalOrder ? countRightToLeft(visualShowText) : { rightToLeft: 0, total: 0 };
  for (;;) {
    const reversed = allLogicalOrder && tally.rightToLeft > 0 && tally.rightToLeft >= Math.ceil(tally.total / 2);
    let continues: boolean;
    let equal: boolean;
    let showText = visualShowText;
    if (reversed) {
      showText = visualToLogicalOrder(visualShowText);
      const showKey = removeWhitespace(showText);
      const itemKey = removeWhitespace(itemText);
      spend(budget, showKey.length + itemKey.length + 1);
      equal = showKey === itemKey && showKey.length > 0;
      continues = showKey.endsWith(itemKey) || itemKey.endsWith(showKey);
    } else {
      const limit = Math.min(showCodes.length, itemCodes.length);
      spend(budget, limit - agreed + 1);
      while (agreed < limit && showCodes.codes[agreed] === itemCodes.codes[agreed]) agreed += 1;
      continues = agreed === limit;
      equal = continues && showCodes.length === itemCodes.length && limit > 0;
    }
    if (equal) {
      return { ok: true, run: { showStart, showEnd, itemStart, itemEnd, text: showText, unverified: false } };
    }
    const takeShow = showCodes.length <= itemCodes.length;
    const exhausted = takeShow ? showEnd >= shows.length : itemEnd >= items.length;
    if (!continues || exhausted) {
      return failedRun(showStart, showEnd, itemStart, itemEnd, showText, itemText, items);
    }
    if (takeShow) {
      const next = shows[showEnd].text;
      visualShowText += next;
      showCodes.append(next);
      allLogicalOrder &&= shows[showEnd].fontCodec?.rtlLogicalOrder === true;
      if (allLogicalOrder) {
        const added = countRightToLeft(next);
        tally.rightToLeft += added.rightToLeft;
        tally.total += added.total;
      }
      showEnd += 1;
    } else {
      const next = items[itemEnd].text;
      itemText += next;
      itemCodes.append(next);
      itemEnd += 1;
    }
  }
}

function failedRun(
  showStart: number,
  showEnd: number,
  itemStart: number,
  itemEnd: number,
  showText: string,
  itemText: string,
  items: readonly AlignableTextItem[],
): RunAttempt {
  if (showEnd === showStart + 1 && itemEnd === itemStart + 1) {
    const showKey = removeWhitespace(showText);
    const itemKey = removeWhitespace(itemText);
    const singleCharacters = codePointCount(showKey) === 1 && codePointCount(itemKey) === 1;
    if (singleCharacters || (!isWhitespaceOnly(items[itemStart].text) && looksUndecoded(showText))) {
      return { ok: true, run: { showStart, showEnd, itemStart, itemEnd, text: itemText, unverified: true } };
    }
  }
  return {
    ok: false,
    reason:
      `zez-aduz text rewrite could not align text near show op ${showStart + 1} (${quoted(showText)})` +
      ` and text item ${itemStart + 1} (${quoted(itemText)}).`,
  };
}

/**
 * The first restart point past a failed run: s show operations and i items
 * skipped, s + i from 1 to twice the window, each at most the window, fewer
 * skipped show operations first. The run there must be verified with at
 * least four non-whitespace item characters, and the run after it (when
 * neither list ends) must align too.
 */
export function findAlignmentResyncPoint(
  shows: readonly AlignableShowOperation[],
  items: readonly AlignableTextItem[],
  showPosition: number,
  itemPosition: number,
  budget?: AlignmentBudget,
): { showPosition: number; itemPosition: number } | undefined {
  for (let distance = 1; distance <= 2 * ALIGNMENT_RESYNC_WINDOW; distance += 1) {
    for (let skippedShows = 0; skippedShows <= Math.min(distance, ALIGNMENT_RESYNC_WINDOW); skippedShows += 1) {
      const skippedItems = distance - skippedShows;
      if (skippedItems > ALIGNMENT_RESYNC_WINDOW) continue;
      const showAt = showPosition + skippedShows;
      const itemAt = itemPosition + skippedItems;
      if (showAt >= shows.length || itemAt >= items.length) continue;
      if (isTrustedRestart(shows, items, showAt, itemAt, budget)) return { showPosition: showAt, itemPosition: itemAt };
    }
  }
  return undefined;
}

function isTrustedRestart(
  shows: readonly AlignableShowOperation[],
  items: readonly AlignableTextItem[],
  showAt: number,
  itemAt: number,
  budget: AlignmentBudget | undefined,
): boolean {
  const attempt = tryAlignTextGroup(shows, items, showAt, itemAt, budget);
  if (!attempt.ok || attempt.run.unverified) return false;
  const anchor = removeWhitespace(
    items
      .slice(attempt.run.itemStart, attempt.run.itemEnd)
      .map((item) => item.text)
      .join(""),
  );
  if (codePointCount(anchor) < ALIGNMENT_RESYNC_MIN_ANCHOR_LENGTH) return false;
  const { showEnd, itemEnd } = attempt.run;
  if (showEnd >= shows.length || itemEnd >= items.length) return true;
  return tryAlignTextGroup(shows, items, showEnd, itemEnd, budget).ok;
}

function rangeIndexes(start: number, end: number): number[] {
  return Array.from({ length: Math.max(0, end - start) }, (_, index) => start + index);
}

/** The index after the last element with visible text. */
function visibleEnd(elements: readonly { text: string }[]): number {
  let end = elements.length;
  while (end > 0 && isWhitespaceOnly(elements[end - 1].text)) end -= 1;
  return end;
}

function nonWhitespaceIndexes(elements: readonly { text: string }[], start: number): number[] {
  return rangeIndexes(start, elements.length).filter((index) => !isWhitespaceOnly(elements[index].text));
}

/**
 * The show operations as the renderer reads their text (ligatures as their
 * letters, compatibility forms expanded), the form its items hold.
 */
function inRendererForm<T extends AlignableShowOperation>(shows: readonly T[]): AlignableShowOperation[] {
  return shows.map((show) => {
    const text = normalizeAsRenderer(show.text);
    return text === show.text ? show : { ...show, text };
  });
}

/**
 * Groups a page's show operations with its text items, in order. Show text
 * is compared, and a run's text given, in the renderer's form
 * (`normalizeAsRenderer`). With
 * `allowResync`, a stretch that does not align is skipped when a restart
 * point is found, and up to a window's worth of leftovers at the end are
 * skipped too; the skipped elements and the first failure are reported.
 * Whitespace-only leftovers are always passed over. Past `maxWork`
 * character comparisons the page fails with a reason instead of running on.
 */
export function alignTextShowOperationsToItems(
  shows: readonly AlignableShowOperation[],
  items: readonly AlignableTextItem[],
  options: { allowResync?: boolean; maxWork?: number } = {},
): TextAlignment {
  const maxWork = options.maxWork ?? MAX_ALIGNMENT_WORK;
  try {
    return alignWithinBudget(inRendererForm(shows), items, options.allowResync === true, { workLeft: maxWork });
  } catch (error) {
    if (!(error instanceof AlignmentBudgetExhausted)) throw error;
    return {
      ok: false,
      reason: `zez-aduz text rewrite stopped aligning this page after ${maxWork} character comparisons.`,
    };
  }
}

function alignWithinBudget(
  shows: readonly AlignableShowOperation[],
  items: readonly AlignableTextItem[],
  allowResync: boolean,
  budget: AlignmentBudget,
): TextAlignment {
  const groups: AlignedRun[] = [];
  const skippedShowIndexes: number[] = [];
  const skippedItemIndexes: number[] = [];
  let firstFailure: string | undefined;
  let showPosition = 0;
  let itemPosition = 0;
  // Whitespace-only elements at the end of either list are passed over.
  const showLimit = visibleEnd(shows);
  const itemLimit = visibleEnd(items);
  while (showPosition < showLimit && itemPosition < itemLimit) {
    const attempt = tryAlignTextGroup(shows, items, showPosition, itemPosition, budget);
    if (attempt.ok) {
      groups.push(attempt.run);
      showPosition = attempt.run.showEnd;
      itemPosition = attempt.run.itemEnd;
      continue;
    }
    firstFailure ??= attempt.reason;
    const restart = allowResync
      ? findAlignmentResyncPoint(shows, items, showPosition, itemPosition, budget)
      : undefined;
    if (!restart) return { ok: false, reason: firstFailure };
    skippedShowIndexes.push(...rangeIndexes(showPosition, restart.showPosition));
    skippedItemIndexes.push(...rangeIndexes(itemPosition, restart.itemPosition));
    showPosition = restart.showPosition;
    itemPosition = restart.itemPosition;
  }
  const leftoverShows = nonWhitespaceIndexes(shows, showPosition);
  const leftoverItems = nonWhitespaceIndexes(items, itemPosition);
  if (leftoverShows.length > 0 || leftoverItems.length > 0) {
    const exhausted =
      `zez-aduz text rewrite exhausted alignment early: matched ${showPosition}/${shows.length}` +
      ` show operations and ${itemPosition}/${items.length} text items.`;
    const withinWindow =
      leftoverShows.length <= ALIGNMENT_RESYNC_WINDOW && leftoverItems.length <= ALIGNMENT_RESYNC_WINDOW;
    if (!allowResync || !withinWindow) return { ok: false, reason: firstFailure ?? exhausted };
    skippedShowIndexes.push(...leftoverShows);
    skippedItemIndexes.push(...leftoverItems);
    firstFailure ??= exhausted;
  }
  return {
    ok: true,
    groups,
    skippedShowIndexes,
    skippedItemIndexes,
    ...(firstFailure ? { resyncReason: firstFailure } : {}),
  };
}
