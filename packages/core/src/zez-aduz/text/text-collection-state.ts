// The text state a walk of content operations keeps to read show
// operations: spacing, horizontal scale and the active font's codec, saved
// by q and restored by Q. The text rewrite and the redaction engine share it.

import type { ContentStreamOperation } from "../operations/operations";
import type { FontTextCodec } from "../fonts/font-text-codec";

/** The values in force at one point of a walk. */
export interface TextCollectionValues {
  /** Tz, in percent. */
  horizontalScale: number;
  /** Tc, in unscaled text space units. */
  charSpacing: number;
  /** Tw, in unscaled text space units. */
  wordSpacing: number;
  /** The Tf size, 0 before any Tf. */
  fontSize: number;
  fontCodec?: FontTextCodec;
}

export interface TextCollectionState {
  current: TextCollectionValues;
  stack: TextCollectionValues[];
}

const DEFAULT_HORIZONTAL_SCALE = 100;

/** A fresh state: scale 100, no spacing, no font, empty stack. */
export function createTextCollectionState(): TextCollectionState {
  return {
    current: { horizontalScale: DEFAULT_HORIZONTAL_SCALE, charSpacing: 0, wordSpacing: 0, fontSize: 0 },
    stack: [],
  };
}

/** A copy of the values in force with an empty stack, as a form XObject starts with. */
export function forkTextCollectionState(state: TextCollectionState): TextCollectionState {
  return { current: { ...state.current }, stack: [] };
}

/**
 * Applies q (pushes a copy of the current values) or Q (pops them back; an
 * unbalanced Q leaves the values as they are). True when the operator was
 * one of the two.
 */
export function applyTextCollectionStateStackOperation(state: TextCollectionState, operator: string): boolean {
  if (operator === "q") {
    state.stack.push({ ...state.current });
    return true;
  }
  if (operator === "Q") {
    const saved = state.stack.pop();
    if (saved) state.current = saved;
    return true;
  }
  return false;
}

function firstNumberOperand(operation: ContentStreamOperation): number | undefined {
  const operand = operation.operands.find((token) => token.kind === "number");
  return typeof operand?.value === "number" ? operand.value : undefined;
}

/**
 * Applies Tz, Tc or Tw from its first number operand (an operation without
 * one changes nothing). True when the operator was one of the three.
 */
export function applyTextCollectionSpacingOperation(
  state: TextCollectionState,
  operation: ContentStreamOperation,
): boolean {
  const key =
    operation.operator === "Tz"
      ? "horizontalScale"
      : operation.operator === "Tc"
        ? "charSpacing"
        : operation.operator === "Tw"
          ? "wordSpacing"
          : undefined;
  if (!key) return false;
  const value = firstNumberOperand(operation);
  if (value !== undefined) state.current[key] = value;
  return true;
}

/**
 * Applies the two spacing operands of a `"` operation (word spacing, then
 * character spacing), which stay in force after it like Tw and Tc.
 */
export function applyQuoteSpacingOperands(state: TextCollectionState, operation: ContentStreamOperation): void {
  const numbers = operation.operands.filter((token) => token.kind === "number");
  if (numbers.length < 2) return;
  const [wordSpacing, charSpacing] = numbers;
  if (typeof wordSpacing.value === "number") state.current.wordSpacing = wordSpacing.value;
  if (typeof charSpacing.value === "number") state.current.charSpacing = charSpacing.value;
}
