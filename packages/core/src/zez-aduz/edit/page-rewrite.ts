// The rewrite of one aligned page: the carry-over and intra-run shifts of
// the groups after changed text, the new source of every changed show
// operation, and the position adjustments, all into the stream plans.

import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import { distributeGroupMutations } from "./group-edits";
import { groupSharesLineWithPrevious } from "./occurrence-plan";
import {
  applyPositionAdjustments,
  findAdjustablePositionOperation,
  groupInheritsTextAdvanceFromPreviousGroup,
  type PositionAdjustment,
} from "./position-adjustments";
import type { TextMutation } from "./replacement-partition";
import { rewriteShowOperationEdits } from "./show-rewrite";

const MIN_SHIFT = 0.000001;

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
  return (
    groupIndex > 0 && groupInheritsTextAdvanceFromPreviousGroup(alignment, alignment.groups[groupIndex - 1], group)
  );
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

function rewriteGroup(alignment: PageAlignment, group: AlignedTextGroup, mutations: readonly TextMutation[]): void {
  for (const { showOperation, edits } of distributeGroupMutations(group, mutations)) {
    const plan = alignment.streamPlans[showOperation.streamPlanIndex];
    const operation = plan.operations[showOperation.operationIndex];
    const source = rewriteShowOperationEdits(plan.decodedSource, operation, showOperation.fontCodec, edits, {
      charSpacing: showOperation.charSpacing,
      horizontalScale: showOperation.horizontalScale,
      ...(showOperation.fontFacts ? { widthOfCode: showOperation.fontFacts.type3WidthOf } : {}),
      wordSpacing: showOperation.wordSpacing,
      fontSize: showOperation.fontSize,
    });
    plan.operationReplacements.set(showOperation.operationIndex, source);
  }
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
): string | undefined {
  const mutationsByGroup = new Map<number, TextMutation[]>();
  for (const mutation of mutations) {
    const list = mutationsByGroup.get(mutation.groupIndex) ?? [];
    list.push(mutation);
    mutationsByGroup.set(mutation.groupIndex, list);
  }
  const adjustments: PositionAdjustment[] = [];
  const shiftReason = planShifts(alignment, mutationsByGroup, carryOverDeltas, adjustments);
  if (shiftReason) return shiftReason;
  for (const [groupIndex, groupMutations] of mutationsByGroup) {
    try {
      rewriteGroup(alignment, alignment.groups[groupIndex], groupMutations);
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      return `Page ${alignment.pageNumber} group ${groupIndex + 1} could not be rewritten: ${message}`;
    }
  }
  applyPositionAdjustments(alignment.streamPlans, adjustments, alignment.pageNumber, warnings);
  return undefined;
}
