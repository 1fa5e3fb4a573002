// One page's alignment: the aligned groups with their geometry, the page
// text they spell, and the checks that decide whether a page whose
// alignment needed skips, or whose counts disagree, may be rewritten.

import {
  analyzeTextLineContinuity, buildPageTextFromSourceItems, containsIgnoringWhitespace, countTextOccurrences,
  findTextOccurrences, needsSyntheticSpace, type SourceTextItem, type TextSearchQuery,
} from "./page-text";
import type { PageTextOperations, ShowOperationRecord, StreamPlan } from "./page-text-operations";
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
  /** Offsets in the aligned page text. */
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

function groupGeometry(items: readonly SourceTextItem[]): Pick<AlignedTextGroup,
  "x" | "width" | "endX" | "y" | "endY" | "fontSize" | "fontFamily" | "fontName" | "directionX" | "directionY"> {
  const first = items[0];
  const last = items[items.length - 1];
  const along = (x: number, y: number): number => x * first.directionX + y * first.directionY;
  return {
    x: first.x,
    width: Math.max(0, along(last.endX, last.endY) - along(first.x, first.y)),
    endX: last.endX,
    y: first.y,
    endY: last.endY,
    fontSize: Math.max(...items.map((item) => item.fontSize)),
    ...(first.fontFamily ? { fontFamily: first.fontFamily } : {}),
    ...(first.fontName ? { fontName: first.fontName } : {}),
    directionX: first.directionX,
    directionY: first.directionY,
  };
}

function buildGroup(pageNumber: number, run: AlignedRun, shows: readonly ShowOperationRecord[],
  pageItems: readonly SourceTextItem[], itemIndexes: readonly number[], options: PageAlignmentOptions):
  AlignedTextGroup {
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
    ...groupGeometry(pageItems.slice(run.itemStart, run.itemEnd)),
    measurementProfile: { horizontalScale, charSpacing, wordSpacing, calibration: 1 },
  };
  if (options.calibrate) group.measurementProfile.calibration = options.calibrate(group);
  return group;
}

/**
 * Places the groups in one page text, in order, with one space between two
 * groups where the synthetic-space rule asks for one; sets each group's
 * start and end and answers the text.
 */
export function buildAlignedPageText(groups: AlignedTextGroup[]): string {
  let text = "";
  groups.forEach((group, index) => {
    if (index > 0 && needsSyntheticSpace(groups[index - 1], group)) text += " ";
    group.start = text.length;
    text += group.text;
    group.end = text.length;
  });
  return text;
}

/**
 * The first requested text whose count in the page text of the items
 * differs from its count in the aligned page text, as a sentence; none
 * when every count agrees. Rewriting a page whose counts disagree could
 * change another occurrence than the one the user picked.
 */
export function explainOccurrenceCountMismatch(itemsPageText: string, alignedPageText: string,
  matches: readonly TextSearchQuery[]): string | undefined {
  for (const match of matches) {
    const expected = countTextOccurrences(itemsPageText, match);
    const aligned = countTextOccurrences(alignedPageText, match);
    if (expected !== aligned) {
      return `requested text ${quoted(match.text)} appears ${expected} time(s) in the page text but ${aligned}`
        + " time(s) in the aligned text.";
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
export function verifyPageOccurrenceCounts(alignment: PageAlignment, documentItems: readonly SourceTextItem[],
  matches: readonly TextSearchQuery[]): string | undefined {
  const pageItems = documentItems.slice(...pageItemRange(documentItems, alignment.pageNumber));
  const mismatch = explainOccurrenceCountMismatch(buildPageTextFromSourceItems(pageItems), alignment.pageText,
    matches);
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
export function explainUnsafeResyncedAlignment(pageItems: readonly SourceTextItem[],
  showOperations: readonly { text: string }[], skippedItems: readonly number[], skippedShows: readonly number[],
  alignedPageText: string, matches: readonly TextSearchQuery[]): string | undefined {
  const itemsPageText = buildPageTextFromSourceItems(pageItems);
  const base = pageItems[0]?.start ?? 0;
  for (const match of matches) {
    for (const found of findTextOccurrences(itemsPageText, match)) {
      const skipped = skippedItems.map((index) => pageItems[index])
        .find((item) => item.start - base < found.end && item.end - base > found.start);
      if (skipped) {
        return `requested text ${quoted(match.text)} is inside text that could not be aligned`
          + ` (${quoted(skipped.text)}).`;
      }
    }
    const drawnBySkipped = consecutiveRuns(skippedShows).some((run) =>
      containsIgnoringWhitespace(run.map((index) => showOperations[index].text).join(""), match));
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
export function alignPageText(pageNumber: number, documentItems: readonly SourceTextItem[],
  walk: PageTextOperations, matches: readonly TextSearchQuery[], options: PageAlignmentOptions = {}):
  PageAlignmentOutcome {
  const [first, end] = pageItemRange(documentItems, pageNumber);
  const itemIndexes = Array.from({ length: end - first }, (_, offset) => first + offset);
  const pageItems = documentItems.slice(first, end);
  const shows = walk.showOperations;
  if (pageItems.length === 0 && shows.length === 0) return {};
  const itemsPageText = buildPageTextFromSourceItems(pageItems);
  const holdsRequestedText = matches.some((match) => countTextOccurrences(itemsPageText, match) > 0);
  const aligned = alignTextShowOperationsToItems(shows, pageItems, { allowResync: true });
  const resynced = aligned.ok && (aligned.resyncReason !== undefined || aligned.skippedShowIndexes.length > 0
    || aligned.skippedItemIndexes.length > 0);
  if (!holdsRequestedText && (!aligned.ok || resynced)) return {};
  const unsupported = (reason: string): PageAlignmentOutcome => ({ reason: `Page ${pageNumber} is unsupported: ${reason}` });
  if (!aligned.ok) return unsupported(aligned.reason);
  const groups = aligned.groups.map((run) => buildGroup(pageNumber, run, shows, pageItems, itemIndexes, options));
  const pageText = buildAlignedPageText(groups);
  const alignment: PageAlignment = {
    pageNumber, streamPlans: walk.streamPlans, groups, pageText, formUseCounts: walk.formUseCounts,
  };
  let warning: string | undefined;
  if (resynced) {
    const explanation = explainUnsafeResyncedAlignment(pageItems, shows, aligned.skippedItemIndexes,
      aligned.skippedShowIndexes, pageText, matches);
    if (explanation) return unsupported(`${aligned.resyncReason ?? ""} (${explanation})`);
    warning = `Page ${pageNumber}: zez-aduz text rewrite skipped ${aligned.skippedShowIndexes.length} show`
      + ` operation(s) and ${aligned.skippedItemIndexes.length} text item(s) that could not be aligned and contain`
      + " no requested text.";
  }
  const mismatch = verifyPageOccurrenceCounts(alignment, documentItems, matches);
  if (mismatch) return { reason: mismatch };
  return { alignment, ...(warning ? { warning } : {}) };
}

/**
 * Where part [localStart, localEnd) of a group lies, taking the group's
 * width as spread evenly over its text.
 */
export function resolveTextSpanGeometry(group: AlignedTextGroup, localStart: number, localEnd: number):
  { x: number; y: number; endX: number; endY: number; directionX: number; directionY: number; fontSize: number } {
  const length = Math.max(1, group.end - group.start);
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
