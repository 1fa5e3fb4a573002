// The linear part of the transformation in force as content streams run:
// the CTM through q, Q and cm, from the start of a page's first stream
// across its later streams, and into each form through its /Matrix.

import type { ContentStreamOperation } from "../operations/operations";
import { PDFArray, PDFName, PDFNumber } from "../streams/pdf-library";
import type { StreamPlan } from "../text/page-text-operations";

/** The linear part [a b c d] of a matrix, row-vector convention: (x, y) maps to (xa + yc, xb + yd). */
export type LinearTransform = readonly [number, number, number, number];

export const IDENTITY_LINEAR: LinearTransform = [1, 0, 0, 1];
const MATRIX = PDFName.of("Matrix");
const MATRIX_NUMBERS = 6;

/** left × right: apply left first, then right. */
export function multiplyLinear(left: LinearTransform, right: LinearTransform): LinearTransform {
  const [a, b, c, d] = left;
  const [e, f, g, h] = right;
  return [a * e + b * g, a * f + b * h, c * e + d * g, c * f + d * h];
}

export function determinant(matrix: LinearTransform): number {
  return matrix[0] * matrix[3] - matrix[1] * matrix[2];
}

/** The vector (x, y) through the inverse of `matrix` (the caller checks the determinant). */
export function applyInverseLinear(matrix: LinearTransform, x: number, y: number): [number, number] {
  const [a, b, c, d] = matrix;
  const det = determinant(matrix);
  return [(x * d - y * c) / det, (y * a - x * b) / det];
}

/** The number operands of an operation, in order. */
export function numberOperands(operation: ContentStreamOperation): number[] {
  return operation.operands.filter((token) => token.kind === "number").map((token) => token.value as number);
}

/** The CTM's linear part and its q stack as a walk goes. */
export interface TransformState {
  ctm: LinearTransform;
  stack: LinearTransform[];
}

/** Applies q, Q or a six-number cm; true when the operation was one of them. */
export function applyTransformOperation(state: TransformState, operation: ContentStreamOperation): boolean {
  switch (operation.operator) {
    case "q":
      state.stack.push(state.ctm);
      return true;
    case "Q":
      state.ctm = state.stack.pop() ?? state.ctm;
      return true;
    case "cm": {
      const numbers = numberOperands(operation);
      if (numbers.length === MATRIX_NUMBERS)
        state.ctm = multiplyLinear([numbers[0], numbers[1], numbers[2], numbers[3]], state.ctm);
      return true;
    }
    default:
      return false;
  }
}

function formMatrix(plan: StreamPlan): LinearTransform {
  const matrix = plan.entry.stream.dict.lookup(MATRIX);
  if (!(matrix instanceof PDFArray) || matrix.size() !== MATRIX_NUMBERS) return IDENTITY_LINEAR;
  const values = matrix.asArray().map((value) => (value instanceof PDFNumber ? value.asNumber() : Number.NaN));
  return values.slice(0, 4).every(Number.isFinite) ? [values[0], values[1], values[2], values[3]] : IDENTITY_LINEAR;
}

function walkTo(plan: StreamPlan, start: TransformState, end: number): TransformState {
  const state = { ctm: start.ctm, stack: [...start.stack] };
  for (let index = 0; index < end && index < plan.operations.length; index += 1) {
    applyTransformOperation(state, plan.operations[index]);
  }
  return state;
}

/**
 * The transform state in force at the start of each stream plan: a page's
 * streams run one after another from the identity (a later stream starts
 * where the one before it ended), and a form starts at the CTM of the Do
 * that drew it, times its /Matrix, with an empty stack.
 */
export function streamStartTransforms(streamPlans: readonly StreamPlan[]): TransformState[] {
  const starts: TransformState[] = [];
  let pageState: TransformState = { ctm: IDENTITY_LINEAR, stack: [] };
  streamPlans.forEach((plan, index) => {
    const invocation = plan.entry.parentDoInvocation;
    if (!invocation || invocation.parentStreamPlanIndex >= index) {
      starts.push(pageState);
      pageState = walkTo(plan, pageState, plan.operations.length);
      return;
    }
    const parent = walkTo(
      streamPlans[invocation.parentStreamPlanIndex],
      starts[invocation.parentStreamPlanIndex],
      invocation.operationIndex,
    );
    starts.push({ ctm: multiplyLinear(formMatrix(plan), parent.ctm), stack: [] });
  });
  return starts;
}
