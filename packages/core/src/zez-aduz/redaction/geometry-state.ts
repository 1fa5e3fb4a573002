// The graphics and text state that places glyphs: the CTM and text
// parameters saved by q and restored by Q, and the text and line matrices,
// followed operation by operation.

import type { ContentStreamOperation } from "../operations/operations";
import type { ContentStreamToken } from "../syntax/token-store";
import type { FontMetrics } from "./font-metrics";
import { IDENTITY_MATRIX, type Matrix, multiplyMatrices, toMatrix, translateMatrix } from "./matrix";

/** The part of the state that q saves and Q restores. */
export interface GeometryGraphicsState {
  ctm: Matrix;
  fontSize: number;
  charSpacing: number;
  wordSpacing: number;
  /** Tz, in percent. */
  horizontalScale: number;
  leading: number;
  rise: number;
  fontMetrics?: FontMetrics;
  /** True once a Tf has been applied. */
  fontKnown: boolean;
  /** How many text-space ems a glyph-space em of the font spans (its /FontMatrix scale, at least 1). */
  emScale?: number;
}

export interface GeometryState {
  graphics: GeometryGraphicsState;
  stack: GeometryGraphicsState[];
  textMatrix: Matrix;
  lineMatrix: Matrix;
  /**
   * Where a run of estimated show operations began, and the text matrix
   * the last of them left; the run goes on while nothing else moved it.
   */
  estimateRun?: { start: Matrix; end: Matrix };
}

/** The metrics of a font resource by name; undefined when it cannot be measured. */
export type FontMetricsResolver = (resourceName: string) => FontMetrics | undefined;

const DEFAULT_HORIZONTAL_SCALE = 100;

/**
 * A fresh state (identity CTM unless `ctm` is given) or, with `inherited`,
 * the state a form starts in: a copy of the inherited graphics part whose
 * CTM is `ctm` (the invoker's CTM times the form's matrix), an empty stack
 * and identity text and line matrices.
 */
export function createGeometryState(ctm: Matrix = IDENTITY_MATRIX, inherited?: GeometryGraphicsState): GeometryState {
  const graphics: GeometryGraphicsState = inherited
    ? { ...inherited, ctm }
    : {
        ctm,
        fontSize: 0,
        charSpacing: 0,
        wordSpacing: 0,
        horizontalScale: DEFAULT_HORIZONTAL_SCALE,
        leading: 0,
        rise: 0,
        fontKnown: false,
      };
  return { graphics, stack: [], textMatrix: IDENTITY_MATRIX, lineMatrix: IDENTITY_MATRIX };
}

/** The operands as finite numbers when there are exactly `count` of them and all are; undefined otherwise. */
function finiteNumbers(operands: readonly ContentStreamToken[], count: number): number[] | undefined {
  if (operands.length !== count) return undefined;
  const numbers: number[] = [];
  for (const operand of operands) {
    if (operand.kind !== "number" || typeof operand.value !== "number" || !Number.isFinite(operand.value))
      return undefined;
    numbers.push(operand.value);
  }
  return numbers;
}

/** Moves the line matrix by (tx, ty) in text space; the text matrix follows. */
export function moveToNextLine(state: GeometryState, tx: number, ty: number): void {
  state.lineMatrix = translateMatrix(state.lineMatrix, tx, ty);
  state.textMatrix = state.lineMatrix;
}

const SCALAR_PARAMETERS: Readonly<Record<string, keyof GeometryGraphicsState>> = {
  Tc: "charSpacing",
  Tw: "wordSpacing",
  Tz: "horizontalScale",
  TL: "leading",
  Ts: "rise",
};

function applyTf(
  state: GeometryState,
  operands: readonly ContentStreamToken[],
  resolveFont: FontMetricsResolver,
): boolean {
  const [name, size] = operands;
  if (operands.length !== 2 || name.kind !== "name" || typeof name.value !== "string") return false;
  if (size.kind !== "number" || typeof size.value !== "number" || !Number.isFinite(size.value)) return false;
  const metrics = resolveFont(name.value);
  state.graphics.fontSize = size.value;
  state.graphics.fontKnown = true;
  if (metrics) state.graphics.fontMetrics = metrics;
  else delete state.graphics.fontMetrics;
  return true;
}

/**
 * Applies one operation to the state: q, Q, cm, BT, Tf, Tc, Tw, Tz, TL,
 * Ts, Td, TD, Tm and T*; any other operator changes nothing. Answers false,
 * changing nothing, when the operands are not what the operator needs
 * (their count, finite numbers, a name for Tf).
 */
export function applyGeometryOperator(
  state: GeometryState,
  operation: ContentStreamOperation,
  resolveFont: FontMetricsResolver,
): boolean {
  const { operator, operands } = operation;
  switch (operator) {
    case "q":
      state.stack.push({ ...state.graphics });
      return true;
    case "Q":
      state.graphics = state.stack.pop() ?? state.graphics;
      return true;
    case "BT":
      state.textMatrix = IDENTITY_MATRIX;
      state.lineMatrix = IDENTITY_MATRIX;
      return true;
    case "T*":
      moveToNextLine(state, 0, -state.graphics.leading);
      return true;
    case "Tf":
      return applyTf(state, operands, resolveFont);
    case "cm":
    case "Tm": {
      const matrix = toMatrix(finiteNumbers(operands, 6) ?? []);
      if (!matrix) return false;
      if (operator === "cm") state.graphics.ctm = multiplyMatrices(state.graphics.ctm, matrix);
      else {
        state.lineMatrix = matrix;
        state.textMatrix = matrix;
      }
      return true;
    }
    case "Td":
    case "TD": {
      const numbers = finiteNumbers(operands, 2);
      if (!numbers) return false;
      if (operator === "TD") state.graphics.leading = -numbers[1];
      moveToNextLine(state, numbers[0], numbers[1]);
      return true;
    }
    default: {
      const key = Object.hasOwn(SCALAR_PARAMETERS, operator) ? SCALAR_PARAMETERS[operator] : undefined;
      if (!key) return true;
      const numbers = finiteNumbers(operands, 1);
      if (!numbers) return false;
      (state.graphics as unknown as Record<string, number>)[key] = numbers[0];
      return true;
    }
  }
}
