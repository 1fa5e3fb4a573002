// Moving text along its line: finding the positioning operator a group's
// text hangs from, and writing summed shifts into Tm, Td and TD operands
// through the inverse of the transformation in force.

import type { ContentStreamOperation } from "../operations/operations";
import { TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { formatPdfNumber } from "../syntax/numbers";
import { analyzeTextLineContinuity } from "../text/page-text";
import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import type { StreamPlan } from "../text/page-text-operations";
import {
  applyInverseLinear,
  applyTransformOperation,
  determinant,
  IDENTITY_LINEAR,
  type LinearTransform,
  multiplyLinear,
  numberOperands,
  streamStartTransforms,
  type TransformState,
} from "./transforms";

/** A shift of one positioning operation, page units along the text direction. */
export interface PositionAdjustment {
  streamPlanIndex: number;
  /** Index of a Tm, Td or TD, or of a BT that takes a Td after it. */
  operationIndex: number;
  delta: number;
  directionX: number;
  directionY: number;
}

export const TEXT_POSITION_INHERITANCE_BLOCKERS: ReadonlySet<string> = new Set([
  "BT",
  "ET",
  "Tm",
  "Td",
  "TD",
  "T*",
  "'",
  '"',
  "Do",
]);

const MIN_SHIFT = 0.000001;
const MIN_DETERMINANT = 1e-9;
const POSITION_OPERATORS: ReadonlySet<string> = new Set(["Tm", "Td", "TD"]);
const TEXT_OBJECT_BOUNDS: ReadonlySet<string> = new Set(["BT", "ET"]);
const LINE_INHERITING_OPERATORS: ReadonlySet<string> = new Set(["T*", "'", '"']);
const TM_NUMBERS = 6;
const TD_NUMBERS = 2;

/**
 * The nearest Tm, Td or TD before a show operation in its stream; none
 * when BT, ET or another show operation comes first.
 */
export function findAdjustablePositionOperation(
  streamPlan: StreamPlan,
  showOperationIndex: number,
): number | undefined {
  for (let index = showOperationIndex - 1; index >= 0; index -= 1) {
    const { operator } = streamPlan.operations[index];
    if (POSITION_OPERATORS.has(operator)) return index;
    if (TEXT_OBJECT_BOUNDS.has(operator) || TEXT_SHOWING_OPERATORS.has(operator)) return undefined;
  }
  return undefined;
}

/**
 * The BT that opens the text object of a show operation when nothing
 * between them positions or shows text (a text object placed by the CTM
 * alone, as browsers write them); none otherwise.
 */
export function findTextObjectStart(streamPlan: StreamPlan, showOperationIndex: number): number | undefined {
  for (let index = showOperationIndex - 1; index >= 0; index -= 1) {
    const { operator } = streamPlan.operations[index];
    if (operator === "BT") return index;
    if (blocks(streamPlan.operations[index])) return undefined;
  }
  return undefined;
}

/** True when plan `next` directly follows plan `plan` in the page's own /Contents array. */
function followsInContentsArray(plan: StreamPlan, next: StreamPlan): boolean {
  const here = plan.entry.container;
  const there = next.entry.container;
  return (
    here.kind === "array" &&
    there.kind === "array" &&
    here.array === there.array &&
    there.index === here.index + 1 &&
    !plan.entry.parentDoInvocation &&
    !next.entry.parentDoInvocation
  );
}

function blocks(operation: ContentStreamOperation): boolean {
  return TEXT_POSITION_INHERITANCE_BLOCKERS.has(operation.operator) || TEXT_SHOWING_OPERATORS.has(operation.operator);
}

/**
 * True when the current group moves with the text before it: it shares a
 * line with the previous group, its first show operation comes after the
 * previous group's last (in the same stream, or in later streams that are
 * consecutive elements of the page's /Contents array), and nothing between
 * them positions or shows text.
 */
export function groupInheritsTextAdvanceFromPreviousGroup(
  alignment: PageAlignment,
  previous: AlignedTextGroup,
  current: AlignedTextGroup,
): boolean {
  if (!analyzeTextLineContinuity(previous, current).sameLine) return false;
  const last = previous.showOperations[previous.showOperations.length - 1];
  const first = current.showOperations[0];
  if (!last || !first) return false;
  const plans = alignment.streamPlans;
  if (first.streamPlanIndex === last.streamPlanIndex) {
    if (first.operationIndex <= last.operationIndex) return false;
    return !plans[first.streamPlanIndex].operations.slice(last.operationIndex + 1, first.operationIndex).some(blocks);
  }
  if (first.streamPlanIndex < last.streamPlanIndex) return false;
  for (let index = last.streamPlanIndex; index < first.streamPlanIndex; index += 1) {
    if (!followsInContentsArray(plans[index], plans[index + 1])) return false;
  }
  const between = [
    ...plans[last.streamPlanIndex].operations.slice(last.operationIndex + 1),
    ...plans.slice(last.streamPlanIndex + 1, first.streamPlanIndex).flatMap((plan) => plan.operations),
    ...plans[first.streamPlanIndex].operations.slice(0, first.operationIndex),
  ];
  return !between.some(blocks);
}

type Vector = [number, number];

function sumAdjustments(adjustments: readonly PositionAdjustment[]): Map<number, Map<number, Vector>> {
  const byPlan = new Map<number, Map<number, Vector>>();
  for (const adjustment of adjustments) {
    if (!(Math.abs(adjustment.delta) >= MIN_SHIFT)) continue;
    let byOperation = byPlan.get(adjustment.streamPlanIndex);
    if (!byOperation) {
      byOperation = new Map();
      byPlan.set(adjustment.streamPlanIndex, byOperation);
    }
    const sum = byOperation.get(adjustment.operationIndex) ?? [0, 0];
    byOperation.set(adjustment.operationIndex, [
      sum[0] + adjustment.delta * adjustment.directionX,
      sum[1] + adjustment.delta * adjustment.directionY,
    ]);
  }
  return byPlan;
}

function isZero(vector: Vector): boolean {
  return Math.abs(vector[0]) < MIN_SHIFT && Math.abs(vector[1]) < MIN_SHIFT;
}

/** The operation's source with number operands `first` and `first + 1` increased by (dx, dy). */
function shiftNumberOperands(source: string, operation: ContentStreamOperation, first: number, shift: Vector): string {
  const numbers = operation.operands.filter((token) => token.kind === "number");
  let text = source.slice(operation.start, operation.end);
  for (const offset of [1, 0]) {
    const token = numbers[first + offset];
    const value = (token.value as number) + shift[offset];
    text =
      text.slice(0, token.start - operation.start) + formatPdfNumber(value) + text.slice(token.end - operation.start);
  }
  return text;
}

interface AdjustmentWalk {
  plan: StreamPlan;
  wanted: Map<number, Vector>;
  pageNumber: number;
  warnings: string[];
}

function warnOnce(warnings: string[], warning: string): void {
  if (!warnings.includes(warning)) warnings.push(warning);
}

function walkAdjustedStream(walk: AdjustmentWalk, start: TransformState): void {
  const { plan, wanted, pageNumber, warnings } = walk;
  const state: TransformState = { ctm: start.ctm, stack: [...start.stack] };
  let textMatrix: LinearTransform = IDENTITY_LINEAR;
  let inherited: Vector = [0, 0];
  let warnedInheritance = false;
  const singular = `Page ${pageNumber}: skipped a text position shift under a singular transform.`;
  plan.operations.forEach((operation, index) => {
    if (applyTransformOperation(state, operation)) return;
    const { operator } = operation;
    if (TEXT_OBJECT_BOUNDS.has(operator)) {
      textMatrix = IDENTITY_LINEAR;
      inherited = [0, 0];
      const shift = operator === "BT" ? wanted.get(index) : undefined;
      if (!shift || isZero(shift)) return;
      // A text object placed by the CTM alone: a Td after its BT moves it (the text matrix is the identity there).
      if (Math.abs(determinant(state.ctm)) < MIN_DETERMINANT) {
        warnOnce(warnings, singular);
        return;
      }
      const [dx, dy] = applyInverseLinear(state.ctm, shift[0], shift[1]);
      inherited = shift;
      plan.operationReplacements.set(
        index,
        `${plan.decodedSource.slice(operation.start, operation.end)} ${formatPdfNumber(dx)} ${formatPdfNumber(dy)} Td`,
      );
      return;
    }
    if (operator === "Tm") {
      const numbers = numberOperands(operation);
      const shift = wanted.get(index) ?? [0, 0];
      inherited = shift;
      if (numbers.length === TM_NUMBERS) textMatrix = [numbers[0], numbers[1], numbers[2], numbers[3]];
      if (isZero(shift) || numbers.length !== TM_NUMBERS) return;
      if (Math.abs(determinant(state.ctm)) < MIN_DETERMINANT) {
        warnOnce(warnings, singular);
        return;
      }
      plan.operationReplacements.set(
        index,
        shiftNumberOperands(plan.decodedSource, operation, 4, applyInverseLinear(state.ctm, shift[0], shift[1])),
      );
      return;
    }
    if (operator === "Td" || operator === "TD") {
      const target = wanted.get(index) ?? [0, 0];
      const shift: Vector = [target[0] - inherited[0], target[1] - inherited[1]];
      inherited = target;
      if (isZero(shift) || numberOperands(operation).length !== TD_NUMBERS) return;
      const matrix = multiplyLinear(textMatrix, state.ctm);
      if (Math.abs(determinant(matrix)) < MIN_DETERMINANT) {
        warnOnce(warnings, singular);
        return;
      }
      plan.operationReplacements.set(
        index,
        shiftNumberOperands(plan.decodedSource, operation, 0, applyInverseLinear(matrix, shift[0], shift[1])),
      );
      return;
    }
    if (LINE_INHERITING_OPERATORS.has(operator) && !isZero(inherited) && !warnedInheritance) {
      warnedInheritance = true;
      warnings.push(
        `Page ${pageNumber}: a ${operator} line after a shifted line inherits the shift; its layout may` +
          " move slightly.",
      );
    }
  });
}

/**
 * Writes the adjustments into their streams' replacements: summed per
 * operation as page-space vectors, each adjusted stream walked from the
 * transformation in force at its start. A Tm takes its shift through the
 * inverse CTM, as does a Td written after a BT whose text object has no
 * positioning of its own; a Td or TD takes its shift minus the one its line already
 * inherited, through the inverse of text matrix × CTM, so the lines after
 * a shifted one keep their places. Singular transforms and lines that
 * inherit a shift add warnings.
 */
export function applyPositionAdjustments(
  streamPlans: readonly StreamPlan[],
  adjustments: readonly PositionAdjustment[],
  pageNumber: number,
  warnings: string[],
): void {
  const byPlan = sumAdjustments(adjustments);
  if (byPlan.size === 0) return;
  const starts = streamStartTransforms(streamPlans);
  for (const [planIndex, wanted] of byPlan) {
    const plan = streamPlans[planIndex];
    if (plan) walkAdjustedStream({ plan, wanted, pageNumber, warnings }, starts[planIndex]);
  }
}
