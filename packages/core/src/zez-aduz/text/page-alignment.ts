// One page's alignment: the aligned groups with their geometry, the page
// text they spell, and the checks that decide whether a page whose
// alignment needed skips, or whose counts disagree, may be rewritten.

import {
  buildPageTextFromSourceItems,
  containsIgnoringWhitespace,
  countTextOccurrences,
  findTextOccurrences,
  needsSyntheticSpace,
  type SourceTextItem,
  type TextSearchQuery,
} from "./page-text";
import type { PageTextOperations, ShowOperationRecord, StreamPlan } from "./page-text-operations";
import { normalizeAsRenderer } from "./renderer-normalization";
import { pageItemRange } from "./source-text-items";
import { alignTextShowOperationsToItems, type AlignedRun } from "./text-alignment";

export interface MeasurementProfile {
  horizontalScale: number;
  charSpacing: number;
  wordSpacing: number;
  /** Real width over measured width, 1 by default. */
  calibration: number;
}

export interface AlignedTextGroup {
  page: number;
  showOperations: ShowOperationRecord[];
  /** Indexes into the document's item list. */
  textItemIndexes: number[];
  text: string;
  unverifiedText: boolean;
  /**
   * Whitespace the items read inside the group that its show text lacks (a
   * wide spacing gap, a move between operations), sorted by offset in
   * `text`: each character stands in the page text before that offset and
   * maps to no code. Absent when there is none.
   */
  inferredWhitespace?: InferredWhitespace[];
  /** Offsets in the aligned page text, inferred whitespace included. */
  start: number;
  end: number;
  x: number;
  width: number;
  endX: number;
  y: number;
  endY: number;
  fontSize: number;
  fontFamily?: string;
  fontName?: string;
  directionX: number;
  directionY: number;
  measurementProfile: MeasurementProfile;
}

/** One whitespace character of the items that no code of the group draws. */
export interface InferredWhitespace {
  /** Offset in the group's text before which it stands. */
  offset: number;
  character: string;
}

export interface PageAlignment {
  pageNumber: number;
  streamPlans: StreamPlan[];
  groups: AlignedTextGroup[];
  pageText: string;
  formUseCounts: Map<string, number>;
}

/** What aligning one page gave: an alignment, or none needed, or a reason; maybe a warning. */
export interface PageAlignmentOutcome {
  alignment?: PageAlignment;
  reason?: string;
  warning?: string;
}

export interface PageAlignmentOptions {
  /** The calibration of a group's measurement profile (the rewrite measures it); 1 when absent. */
  calibrate?: (group: AlignedTextGroup) => number;
}

function quoted(text: string): string {
  return `"${text}"`;
}

function groupGeometry(
  items: readonly SourceTextItem[],
  first: number,
  end: number,
): Pick<
  AlignedTextGroup,
  "x" | "width" | "endX" | "y" | "endY" | "fontSize" | "fontFamily" | "fontName" | "directionX" | "directionY"
> {
  const head = items[first];
  const last = items[end - 1];
  const { directionX, directionY } = head;
  let fontSize = -Infinity;
  for (let index = first; index < end; index += 1) fontSize = Math.max(fontSize, items[index].fontSize);
  const along = last.endX * directionX + last.endY * directionY - (head.x * directionX + head.y * directionY);
  const geometry: ReturnType<typeof groupGeometry> = {
    x: head.x,
    width: Math.max(0, along),
    endX: last.endX,
    y: head.y,
    endY: last.endY,
    fontSize,
    directionX,
    directionY,
  };
  if (head.fontFamily) geometry.fontFamily = head.fontFamily;
  if (head.fontName) geometry.fontName = head.fontName;
  return geometry;
}

const WHITESPACE_CHARACTER = /^\s$/u;

/**
 * The whitespace of the item text (its items' page text, synthetic spaces
 * included) that the show text lacks, placed by offset in the show text.
 * The texts are equal once whitespace is removed; none when they are not.
 */
export function inferWhitespaceFromItems(showText: string, itemText: string): InferredWhitespace[] {
  const inferred: InferredWhitespace[] = [];
  let showAt = 0;
  let itemAt = 0;
  while (itemAt < itemText.length) {
    const character = itemText[itemAt];
    const shown = showText[showAt];
    if (
      showAt < showText.length &&
      (shown === character || (WHITESPACE_CHARACTER.test(shown) && WHITESPACE_CHARACTER.test(character)))
    ) {
      showAt += 1;
      itemAt += 1;
    } else if (WHITESPACE_CHARACTER.test(character)) {
      inferred.push({ offset: showAt, character });
      itemAt += 1;
    } else if (showAt < showText.length && WHITESPACE_CHARACTER.test(shown)) {
      showAt += 1;
    } else {
      return [];
    }
  }
  return inferred;
}

/** The group's text as the page text holds it: its inferred whitespace put in. */
export function groupPageText(group: Pick<AlignedTextGroup, "text" | "inferredWhitespace">): string {
  if (!group.inferredWhitespace) return group.text;
  let text = "";
  let from = 0;
  for (const { offset, character } of group.inferredWhitespace) {
    text += group.text.slice(from, offset) + character;
    from = offset;
  }
  return text + group.text.slice(from);
}

/**
 * The offset in the group's text of page-text offset `pageOffset` (clamped
 * to the group): inferred whitespace before it is not counted.
 */
export function groupLocalOffset(group: AlignedTextGroup, pageOffset: number): number {
  const relative = Math.min(Math.max(0, pageOffset - group.start), group.end - group.start);
  let skipped = 0;
  for (const { offset } of group.inferredWhitespace ?? []) {
    if (offset + skipped < relative) skipped += 1;
    else break;
  }
  return relative - skipped;
}

function buildGroup(
  pageNumber: number,
  run: AlignedRun,
  shows: readonly ShowOperationRecord[],
  pageItems: readonly SourceTextItem[],
  itemIndexes: readonly number[],
  options: PageAlignmentOptions,
): AlignedTextGroup {
  const showOperations = shows.slice(run.showStart, run.showEnd);
  const { horizontalScale, charSpacing, wordSpacing } = showOperations[0];
  const group: AlignedTextGroup = {
    page: pageNumber,
    showOperations,
    textItemIndexes: itemIndexes.slice(run.itemStart, run.itemEnd),
    text: run.text,
    unverifiedText: run.unverified,
    start: 0,
    end: 0,
    ...groupGeometry(pageItems, run.itemStart, run.itemEnd),
    measurementProfile: { horizontalScale, charSpacing, wordSpacing, calibration: 1 },
  };
  if (!run.unverified) {
    const itemText = buildPageTextFromSourceItems(pageItems.slice(run.itemStart, run.itemEnd));
    const inferred = itemText === run.text ? [] : inferWhitespaceFromItems(run.text, itemText);
    if (inferred.length > 0) group.inferredWhitespace = inferred;
  }
  if (options.calibrate) group.measurementProfile.calibration = options.calibrate(group);
  return group;
}

/**
 * Places the groups in one page text, in order, each with its inferred
 * whitespace, and one space between two groups where the synthetic-space
 * rule asks for one; sets each group's start and end and answers the text.
 */
export function buildAlignedPageText(groups: AlignedTextGroup[]): string {
  let text = "";
  let previous: (AlignedTextGroup & { text: string }) | undefined;
  for (const group of groups) {
    const spelled = { ...group, text: groupPageText(group) };
    if (previous && needsSyntheticSpace(previous, spelled)) text += " ";
    group.start = text.length;
    text += spelled.text;
    group.end = text.length;
    previous = spelled;
  }
  return text;
}

/**
 * The first requested text whose count in the page text of the items
 * differs from its count in the aligned page text, as a sentence; none
 * when every count agrees. Rewriting a page whose counts disagree could
 * change another occurrence than the one the user picked.
 */
export function explainOccurrenceCountMismatch(
  itemsPageText: string,
  alignedPageText: string,
  matches: readonly TextSearchQuery[],
): string | undefined {
  for (const match of matches) {
    const expected = countTextOccurrences(itemsPageText, match);
    const aligned = countTextOccurrences(alignedPageText, match);
    if (expected !== aligned) {
      return (
        `requested text ${quoted(match.text)} appears ${expected} time(s) in the page text but ${aligned}` +
        " time(s) in the aligned text."
      );
    }
  }
  return undefined;
}

/**
 * The check the rewrite makes on every aligned page before it plans a
 * change: each requested text must occur as often in the aligned page text
 * as in the page text of the page's items (which the editor counted when
 * the user picked an occurrence). Answers the page's refusal on a
 * mismatch, none otherwise.
 */
export function verifyPageOccurrenceCounts(
  alignment: PageAlignment,
  documentItems: readonly SourceTextItem[],
  matches: readonly TextSearchQuery[],
): string | undefined {
  const pageItems = documentItems.slice(...pageItemRange(documentItems, alignment.pageNumber));
  const mismatch = explainOccurrenceCountMismatch(buildPageTextFromSourceItems(pageItems), alignment.pageText, matches);
  return mismatch ? `Page ${alignment.pageNumber} is unsupported: ${mismatch}` : undefined;
}

function consecutiveRuns(indexes: readonly number[]): number[][] {
  const runs: number[][] = [];
  for (const index of indexes) {
    const run = runs[runs.length - 1];
    if (run && run[run.length - 1] === index - 1) run.push(index);
    else runs.push([index]);
  }
  return runs;
}

/**
 * Why a page aligned only by skipping elements may not be rewritten: a
 * requested text inside a skipped item, drawn by a run of skipped show
 * operations, or counted differently in the aligned text. None when the
 * skips are harmless.
 */
export function explainUnsafeResyncedAlignment(
  pageItems: readonly SourceTextItem[],
  showOperations: readonly { text: string }[],
  skippedItems: readonly number[],
  skippedShows: readonly number[],
  alignedPageText: string,
  matches: readonly TextSearchQuery[],
): string | undefined {
  const itemsPageText = buildPageTextFromSourceItems(pageItems);
  const base = pageItems[0]?.start ?? 0;
  for (const match of matches) {
    for (const found of findTextOccurrences(itemsPageText, match)) {
      const skipped = skippedItems
        .map((index) => pageItems[index])
        .find((item) => item.start - base < found.end && item.end - base > found.start);
      if (skipped) {
        return (
          `requested text ${quoted(match.text)} is inside text that could not be aligned` +
          ` (${quoted(skipped.text)}).`
        );
      }
    }
    const drawnBySkipped = consecutiveRuns(skippedShows).some((run) =>
      containsIgnoringWhitespace(normalizeAsRenderer(run.map((index) => showOperations[index].text).join("")), match),
    );
    if (drawnBySkipped) {
      return `requested text ${quoted(match.text)} is drawn by show operations that could not be aligned.`;
    }
    const mismatch = explainOccurrenceCountMismatch(itemsPageText, alignedPageText, [match]);
    if (mismatch) return mismatch;
  }
  return undefined;
}

/**
 * Aligns one page's walk with its items (`documentItems` is the whole
 * document's list, whose indexes the groups keep). A page with no text
 * needs no alignment; so does a page that holds no requested text when its
 * alignment failed or needed skips. A page with requested text whose
 * alignment failed, whose skips touch requested text, or whose occurrence
 * counts differ from its items' gets the reason; harmless skips a warning.
 */
export function alignPageText(
  pageNumber: number,
  documentItems: readonly SourceTextItem[],
  walk: PageTextOperations,
  matches: readonly TextSearchQuery[],
  options: PageAlignmentOptions = {},
): PageAlignmentOutcome {
  const [first, end] = pageItemRange(documentItems, pageNumber);
  const itemIndexes = Array.from({ length: end - first }, (_, offset) => first + offset);
  const pageItems = documentItems.slice(first, end);
  const shows = walk.showOperations;
  if (pageItems.length === 0 && shows.length === 0) return {};
  const itemsPageText = buildPageTextFromSourceItems(pageItems);
  const holdsRequestedText = matches.some((match) => countTextOccurrences(itemsPageText, match) > 0);
  const aligned = alignTextShowOperationsToItems(shows, pageItems, { allowResync: true });
  const resynced =
    aligned.ok &&
    (aligned.resyncReason !== undefined ||
      aligned.skippedShowIndexes.length > 0 ||
      aligned.skippedItemIndexes.length > 0);
  if (!holdsRequestedText && (!aligned.ok || resynced)) return {};
  const unsupported = (reason: string): PageAlignmentOutcome => ({
    reason: `Page ${pageNumber} is unsupported: ${reason}`,
  });
  if (!aligned.ok) return unsupported(aligned.reason);
  const groups = aligned.groups.map((run) => buildGroup(pageNumber, run, shows, pageItems, itemIndexes, options));
  const pageText = buildAlignedPageText(groups);
  const alignment: PageAlignment = {
    pageNumber,
    streamPlans: walk.streamPlans,
    groups,
    pageText,
    formUseCounts: walk.formUseCounts,
  };
  let warning: string | undefined;
  if (resynced) {
    const explanation = explainUnsafeResyncedAlignment(
      pageItems,
      shows,
      aligned.skippedItemIndexes,
      aligned.skippedShowIndexes,
      pageText,
      matches,
    );
    if (explanation) return unsupported(`${aligned.resyncReason ?? ""} (${explanation})`);
    warning =
      `Page ${pageNumber}: zez-aduz text rewrite skipped ${aligned.skippedShowIndexes.length} show` +
      ` operation(s) and ${aligned.skippedItemIndexes.length} text item(s) that could not be aligned and contain` +
      " no requested text.";
  }
  const mismatch = verifyPageOccurrenceCounts(alignment, documentItems, matches);
  if (mismatch) return { reason: mismatch };
  return { alignment, ...(warning ? { warning } : {}) };
}

/**
 * Where part [localStart, localEnd) of a group lies, taking the group's
 * width as spread evenly over its text.
 */
export function resolveTextSpanGeometry(
  group: AlignedTextGroup,
  localStart: number,
  localEnd: number,
): { x: number; y: number; endX: number; endY: number; directionX: number; directionY: number; fontSize: number } {
  const length = Math.max(1, group.text.length);
  const along = (offset: number): number => group.width * Math.min(1, Math.max(0, offset / length));
  const { x, y, directionX, directionY, fontSize } = group;
  return {
    x: x + directionX * along(localStart),
    y: y + directionY * along(localStart),
    endX: x + directionX * along(localEnd),
    endY: y + directionY * along(localEnd),
    directionX,
    directionY,
    fontSize,
  };
}
