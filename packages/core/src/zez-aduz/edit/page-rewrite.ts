// The rewrite of one aligned page: the carry-over and intra-run shifts of
// the groups after changed text, the new source of every changed show
// operation, and the position adjustments, all into the stream plans.

import type { PageAlignment } from "../text/page-alignment";
import { distributeGroupMutations } from "./group-edits";
import { groupSharesLineWithPrevious } from "./occurrence-plan";
import {
  applyPositionAdjustments,
  findAdjustablePositionOperation,
  findTextObjectStart,
  groupInheritsTextAdvanceFromPreviousGroup,
  type PositionAdjustment,
} from "./position-adjustments";
import type { TextMutation } from "./replacement-partition";
import { lineRoomAfter } from "./line-room";
import { type LineShift, rewriteShowOperationEdits } from "./show-rewrite";

const MIN_SHIFT = 0.000001;
// A line that runs on by less than this (page units) is not noted.
const OVERRUN_NOTED = 0.5;

/** A line a replacement written in place made run past its block's right end. */
export interface LineOverrun {
  pageNumber: number;
  /** The new words of the line's changed group. */
  text: string;
  /** How far, page units. */
  points: number;
}

const formatPoints = (value: number): string => value.toFixed(1);

/**
 * The positioning operations of a group's show operations from `from` on
 * that are their own (not the one the show before them uses): a Td inside
 * the group moves from its line's start, which a shift of the group moved
 * already, so each needs the group's shift too, or the walk would take it
 * back as the start of a new line.
 */
function innerPositionOperations(alignment: PageAlignment, groupIndex: number, from: number) {
  const shows = alignment.groups[groupIndex].showOperations;
  const found: Array<{ streamPlanIndex: number; operationIndex: number }> = [];
  const seen = new Set<string>();
  shows.forEach((show, index) => {
    const plan = alignment.streamPlans[show.streamPlanIndex];
    const operationIndex = findAdjustablePositionOperation(plan, show.operationIndex);
    const key = `${show.streamPlanIndex}:${operationIndex}`;
    const earlier = index > 0 ? shows[index - 1] : undefined;
    const earlierKey = earlier
      ? `${earlier.streamPlanIndex}:${findAdjustablePositionOperation(alignment.streamPlans[earlier.streamPlanIndex], earlier.operationIndex)}`
      : "";
    if (index === 0 || operationIndex === undefined || key === earlierKey) {
      seen.add(key);
      return;
    }
    if (index >= from && !seen.has(key)) found.push({ streamPlanIndex: show.streamPlanIndex, operationIndex });
    seen.add(key);
  });
  return found;
}

function shiftInnerOperations(
  alignment: PageAlignment,
  groupIndex: number,
  from: number,
  delta: number,
  adjustments: PositionAdjustment[],
): void {
  const group = alignment.groups[groupIndex];
  for (const inner of innerPositionOperations(alignment, groupIndex, from)) {
    adjustments.push({ ...inner, delta, directionX: group.directionX, directionY: group.directionY });
  }
}

/** Whether a group can be moved by `delta`: the adjustment to make, none needed, or not possible. */
function planGroupShift(
  alignment: PageAlignment,
  groupIndex: number,
  delta: number,
  adjustments: PositionAdjustment[],
): boolean {
  const group = alignment.groups[groupIndex];
  const first = group.showOperations[0];
  const plan = first ? alignment.streamPlans[first.streamPlanIndex] : undefined;
  const operationIndex = plan ? findAdjustablePositionOperation(plan, first.operationIndex) : undefined;
  shiftInnerOperations(alignment, groupIndex, 1, delta, adjustments);
  if (first && operationIndex !== undefined) {
    adjustments.push({
      streamPlanIndex: first.streamPlanIndex,
      operationIndex,
      delta,
      directionX: group.directionX,
      directionY: group.directionY,
    });
    return true;
  }
  if (groupIndex > 0 && groupInheritsTextAdvanceFromPreviousGroup(alignment, alignment.groups[groupIndex - 1], group))
    return true;
  const textObject = plan && first ? findTextObjectStart(plan, first.operationIndex) : undefined;
  if (!first || textObject === undefined) return false;
  adjustments.push({
    streamPlanIndex: first.streamPlanIndex,
    operationIndex: textObject,
    delta,
    directionX: group.directionX,
    directionY: group.directionY,
  });
  return true;
}

function planShifts(
  alignment: PageAlignment,
  mutationsByGroup: ReadonlyMap<number, TextMutation[]>,
  carryOverDeltas: ReadonlyMap<number, number>,
  adjustments: PositionAdjustment[],
): string | undefined {
  const { pageNumber } = alignment;
  let cumulative = 0;
  for (let groupIndex = 0; groupIndex < alignment.groups.length; groupIndex += 1) {
    if (!groupSharesLineWithPrevious(alignment.groups, groupIndex)) cumulative = 0;
    if (Math.abs(cumulative) >= MIN_SHIFT && !planGroupShift(alignment, groupIndex, cumulative, adjustments)) {
      return (
        `Page ${pageNumber} group ${groupIndex + 1} needs a carry-over position shift, but zez-aduz could not` +
        " find an adjustable positioning operator for it."
      );
    }
    cumulative += carryOverDeltas.get(groupIndex) ?? 0;
  }
  for (const [groupIndex, mutations] of mutationsByGroup) {
    const shift = mutations.reduce((total, mutation) => total + (mutation.positionShift ?? 0), 0);
    if (Math.abs(shift) >= MIN_SHIFT && !planGroupShift(alignment, groupIndex, shift, adjustments)) {
      return (
        `Page ${pageNumber} group ${groupIndex + 1} needs an intra-run position shift, but zez-aduz could not` +
        " find an adjustable positioning operator for it."
      );
    }
  }
  return undefined;
}

const THOUSANDTHS = 1000;
const FULL_SCALE = 100;

/** What a group's rewrite moved the rest of its line by, and how far past its block's end, page units. */
interface GroupLineShift {
  moved: number;
  overrun: number;
  /** The first of the group's show operations that changed. */
  fromShow: number;
}

// A replacement written in place moves the rest of its line (Tz and the
// page's scale in the pdf.js font size turn thousandths into page units).
function rewriteGroup(
  alignment: PageAlignment,
  groupIndex: number,
  mutations: readonly TextMutation[],
): GroupLineShift | undefined {
  const group = alignment.groups[groupIndex];
  const movesLine = mutations.some((mutation) => mutation.keepsWidth === true && mutation.replacement !== "");
  const scale = group.showOperations[0]?.horizontalScale ?? FULL_SCALE;
  const pagePerThousandth = (group.fontSize * (Number.isFinite(scale) ? scale : FULL_SCALE)) / FULL_SCALE / THOUSANDTHS;
  const room = movesLine ? lineRoomAfter(alignment, groupIndex) : 0;
  const lineShift: LineShift | undefined =
    movesLine && pagePerThousandth > 0 ? { allowance: room / pagePerThousandth, moved: 0, overrun: 0 } : undefined;
  let fromShow = group.showOperations.length;
  for (const { showOperation, edits } of distributeGroupMutations(group, mutations)) {
    fromShow = Math.min(fromShow, group.showOperations.indexOf(showOperation));
    const plan = alignment.streamPlans[showOperation.streamPlanIndex];
    const operation = plan.operations[showOperation.operationIndex];
    const source = rewriteShowOperationEdits(plan.decodedSource, operation, showOperation.fontCodec, edits, {
      charSpacing: showOperation.charSpacing,
      horizontalScale: showOperation.horizontalScale,
      ...(showOperation.fontFacts ? { widthOfCode: showOperation.fontFacts.type3WidthOf } : {}),
      wordSpacing: showOperation.wordSpacing,
      fontSize: showOperation.fontSize,
      ...(lineShift ? { lineShift } : {}),
    });
    plan.operationReplacements.set(showOperation.operationIndex, source);
  }
  if (!lineShift) return undefined;
  return { moved: lineShift.moved * pagePerThousandth, overrun: lineShift.overrun * pagePerThousandth, fromShow };
}

/**
 * Rewrites one page for its planned mutations, into the alignment's stream
 * plans: groups after a changed run on the same line are shifted by the
 * carry-over (and later spans of a run by their position shift) through
 * their positioning operator, or move with the text before them; every
 * mutated group's show operations are rewritten (deletions leave their
 * width as a gap); then the adjustments are written. Answers the page's
 * reason sentence when a shift has no operator or a group cannot be
 * rewritten; warnings are added to `warnings`.
 */
export function rewriteAlignedPageText(
  alignment: PageAlignment,
  mutations: readonly TextMutation[],
  carryOverDeltas: ReadonlyMap<number, number>,
  warnings: string[],
  lineOverruns: LineOverrun[] = [],
): string | undefined {
  const mutationsByGroup = new Map<number, TextMutation[]>();
  for (const mutation of mutations) {
    const list = mutationsByGroup.get(mutation.groupIndex) ?? [];
    list.push(mutation);
    mutationsByGroup.set(mutation.groupIndex, list);
  }
  const adjustments: PositionAdjustment[] = [];
  // Groups are written first: how far a replacement written in place moved
  // the rest of its line is known only then, and the groups after it on
  // the line carry that shift.
  const deltas = new Map(carryOverDeltas);
  const written = alignment.streamPlans.map((plan) => new Map(plan.operationReplacements));
  // A page that cannot be shifted keeps no rewritten operation.
  const undoWritten = (): void => {
    alignment.streamPlans.forEach((plan, index) => {
      plan.operationReplacements.clear();
      for (const [operationIndex, source] of written[index]) plan.operationReplacements.set(operationIndex, source);
    });
  };
  for (const [groupIndex, groupMutations] of mutationsByGroup) {
    let shifted: GroupLineShift | undefined;
    try {
      shifted = rewriteGroup(alignment, groupIndex, groupMutations);
    } catch (error) {
      undoWritten();
      const message = error instanceof Error ? error.message : String(error);
      return `Page ${alignment.pageNumber} group ${groupIndex + 1} could not be rewritten: ${message}`;
    }
    if (!shifted) continue;
    deltas.set(groupIndex, (deltas.get(groupIndex) ?? 0) + shifted.moved);
    if (Math.abs(shifted.moved) >= MIN_SHIFT)
      shiftInnerOperations(alignment, groupIndex, shifted.fromShow + 1, shifted.moved, adjustments);
    if (shifted.overrun >= OVERRUN_NOTED) {
      const words = groupMutations.map((mutation) => mutation.replacement).join(" ");
      lineOverruns.push({ pageNumber: alignment.pageNumber, text: words, points: shifted.overrun });
      warnings.push(
        `Page ${alignment.pageNumber}: the line of "${words}" runs ${formatPoints(shifted.overrun)} pt past its right end.`,
      );
    }
  }
  const shiftReason = planShifts(alignment, mutationsByGroup, deltas, adjustments);
  if (shiftReason) {
    undoWritten();
    return shiftReason;
  }
  applyPositionAdjustments(alignment.streamPlans, adjustments, alignment.pageNumber, warnings);
  return undefined;
}
