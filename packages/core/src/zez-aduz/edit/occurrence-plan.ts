// Planning one occurrence: the mutations of its groups with their width
// changes, and the carry-over each line run of them leaves for the groups
// after it on the line.

import type { OccurrenceSpan } from "../text/aligned-occurrences";
import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import { analyzeTextLineContinuity } from "../text/page-text";
import { approximateGroupCoverageWidth, measureReplacementWidth, type MeasureContextProvider } from "./measure";
import { partitionReplacementAcrossGroups, type ReplacementSpan, type TextMutation } from "./replacement-partition";

/** True when group `index` shares a line with the group before it. */
export function groupSharesLineWithPrevious(groups: readonly AlignedTextGroup[], index: number): boolean {
  return index > 0 && analyzeTextLineContinuity(groups[index - 1], groups[index]).sameLine;
}

function replacementSpan(alignment: PageAlignment, span: OccurrenceSpan): ReplacementSpan {
  const group = alignment.groups[span.groupIndex];
  return {
    groupIndex: span.groupIndex,
    localStart: span.localStart,
    localEnd: span.localEnd,
    weight: approximateGroupCoverageWidth(group, span.localStart, span.localEnd),
    originalLength: span.localEnd - span.localStart,
    fontSize: group.fontSize,
    ...(group.fontFamily !== undefined ? { fontFamily: group.fontFamily } : {}),
    ...(group.fontName !== undefined ? { fontName: group.fontName } : {}),
    originalText: group.text.slice(span.localStart, span.localEnd),
    measurementProfile: group.measurementProfile,
    sameLineAsPrevious: groupSharesLineWithPrevious(alignment.groups, span.groupIndex),
  };
}

/**
 * The mutations that put `replacement` in place of one occurrence. One
 * span: its whole replacement, with the measured width minus the replaced
 * width. Several: the replacement spread over them by width. A deletion
 * changes no width: the deleted glyphs are blanked and leave their width as
 * a gap, so nothing else on the line moves.
 */
export function planOccurrenceMutations(
  alignment: PageAlignment,
  occurrence: { spans: readonly OccurrenceSpan[] },
  replacement: string,
  getContext: MeasureContextProvider,
): TextMutation[] {
  const spans = occurrence.spans;
  if (spans.length !== 1) {
    return partitionReplacementAcrossGroups(
      replacement,
      spans.map((span) => replacementSpan(alignment, span)),
      getContext,
    );
  }
  const [span] = spans;
  const group = alignment.groups[span.groupIndex];
  const mutation = { groupIndex: span.groupIndex, start: span.localStart, end: span.localEnd, replacement };
  if (replacement === "") return [{ ...mutation, widthDelta: 0, keepsWidth: true }];
  const replacedWidth = approximateGroupCoverageWidth(group, span.localStart, span.localEnd);
  const length = Math.max(1, span.localEnd - span.localStart);
  const width = measureReplacementWidth(
    replacement,
    group.fontSize,
    group.fontFamily,
    replacedWidth / length,
    group.measurementProfile,
    getContext,
  );
  return [{ ...mutation, widthDelta: width - replacedWidth }];
}

/** True when two mutations change overlapping text of the same group. */
export function mutationsOverlap(left: TextMutation, right: TextMutation): boolean {
  return left.groupIndex === right.groupIndex && left.start < right.end && right.start < left.end;
}

/**
 * Adds one occurrence's width changes to the carry-over of the groups after
 * it: its groups are cut into runs of consecutive groups on one line, and
 * each run's summed change goes to the run's last group.
 */
export function recordCarryOverDeltas(
  alignment: PageAlignment,
  mutations: readonly TextMutation[],
  carryOverDeltas: Map<number, number>,
): void {
  let runLast = -1;
  let runDelta = 0;
  const close = (): void => {
    if (runLast >= 0 && runDelta !== 0) carryOverDeltas.set(runLast, (carryOverDeltas.get(runLast) ?? 0) + runDelta);
  };
  const sorted = [...mutations].sort((left, right) => left.groupIndex - right.groupIndex);
  for (const mutation of sorted) {
    const continues =
      runLast >= 0 &&
      (mutation.groupIndex === runLast ||
        (mutation.groupIndex === runLast + 1 && groupSharesLineWithPrevious(alignment.groups, mutation.groupIndex)));
    if (!continues) {
      close();
      runDelta = 0;
    }
    runLast = mutation.groupIndex;
    runDelta += mutation.widthDelta;
  }
  close();
}
