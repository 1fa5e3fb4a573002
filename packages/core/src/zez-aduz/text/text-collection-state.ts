// The text state a walk of content operations keeps to read show
// operations: spacing, horizontal scale and the active font's codec, saved
// by q and restored by Q. The text rewrite and the redaction engine share it.

import type { ContentStreamOperation } from "../operations/operations";
import type { PdfFontFacts } from "../fonts/font-facts";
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
  /** The name and glyph test of the Tf font. */
  fontFacts?: PdfFontFacts;
  /** The fill colour as RGB components 0-1; undefined in a colour space the walk cannot convert. */
  fillColor?: readonly number[];
  /** Components of the fill colour space: 1, 3 or 4 (DeviceGray, DeviceRGB, DeviceCMYK or their ICC forms); 0 for others. */
  fillComponents: number;
}

export interface TextCollectionState {
  current: TextCollectionValues;
  stack: TextCollectionValues[];
}

const DEFAULT_HORIZONTAL_SCALE = 100;
const BLACK: readonly number[] = Object.freeze([0, 0, 0]);

function clampUnit(value: number): number {
  return Math.min(1, Math.max(0, value));
}

/** RGB components 0-1 of a gray, RGB or CMYK colour; undefined for another component count. */
export function deviceColorToRgb(components: readonly number[]): readonly number[] | undefined {
  const unit = components.map(clampUnit);
  if (unit.length === 1) return [unit[0], unit[0], unit[0]];
  if (unit.length === 3) return unit;
  if (unit.length === 4) {
    const [c, m, y, k] = unit;
    return [(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)];
  }
  return undefined;
}

function numberOperands(operation: ContentStreamOperation): number[] {
  return operation.operands.flatMap((token) =>
    token.kind === "number" && typeof token.value === "number" ? [token.value] : [],
  );
}

const DEVICE_FILL_OPERATORS: Readonly<Record<string, number>> = { g: 1, rg: 3, k: 4 };

/**
 * Applies a fill colour operator: g, rg and k set the device colour; cs
 * selects a space of `components` (as the caller resolved its name: 1, 3 or
 * 4, or 0 for a space the walk cannot convert) with its initial black; sc
 * and scn set the components in that space. True when the operator was one
 * of them.
 */
export function applyTextCollectionFillOperation(
  state: TextCollectionState,
  operation: ContentStreamOperation,
  components?: number,
): boolean {
  const { operator } = operation;
  const device = DEVICE_FILL_OPERATORS[operator];
  if (device !== undefined) {
    const values = numberOperands(operation);
    state.current.fillComponents = device;
    state.current.fillColor = values.length === device ? deviceColorToRgb(values) : undefined;
    return true;
  }
  if (operator === "cs") {
    state.current.fillComponents = components ?? 0;
    state.current.fillColor = state.current.fillComponents > 0 ? BLACK : undefined;
    return true;
  }
  if (operator === "sc" || operator === "scn") {
    const values = numberOperands(operation);
    const count = state.current.fillComponents;
    // A pattern name after the numbers paints with the pattern, not a colour.
    const named = operation.operands.some((token) => token.kind === "name");
    state.current.fillColor = count > 0 && !named && values.length === count ? deviceColorToRgb(values) : undefined;
    return true;
  }
  return false;
}

/** A fresh state: scale 100, no spacing, no font, empty stack. */
export function createTextCollectionState(): TextCollectionState {
  return {
    current: {
      horizontalScale: DEFAULT_HORIZONTAL_SCALE,
      charSpacing: 0,
      wordSpacing: 0,
      fontSize: 0,
      fillColor: BLACK,
      fillComponents: 1,
    },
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
