// The one long run of vector drawing between text objects that
// rasterisation may replace, and the tests that make replacing it safe:
// the raster is opaque and covers the whole page, and it is drawn in place
// of the run's painting with the state in force where the run begins.

import type { ContentStreamOperationList } from "../operations/operation-list";
import { KIND_NAME } from "../syntax/token-store";

export const NON_TEXT_SEGMENT_RASTERIZATION_MIN_DECODED_BYTES = 800_000;
export const NON_TEXT_SEGMENT_RASTERIZATION_MIN_SEGMENT_BYTES = 800_000;
export const NON_TEXT_SEGMENT_RASTERIZATION_MIN_PATH_OPERATIONS = 40_000;
export const NON_TEXT_SEGMENT_RASTERIZATION_MIN_SEGMENT_RATIO = 0.75;

const TEXT_OPERATORS: ReadonlySet<string> = new Set(["BT", "ET", "Tf", "Tj", "TJ", "Td", "TD", "Tm", "T*"]);
const TEXT_SHOWING: ReadonlySet<string> = new Set(["Tj", "TJ", "'", '"']);
export const RASTER_PATH_OPERATORS: ReadonlySet<string> = new Set([
  "m",
  "l",
  "c",
  "v",
  "y",
  "h",
  "re",
  "W",
  "W*",
  "S",
  "s",
  "f",
  "F",
  "f*",
  "B",
  "B*",
  "b",
  "b*",
  "n",
]);
const VISIBLE_OPERATORS: ReadonlySet<string> = new Set([...RASTER_PATH_OPERATORS, "Do", "BI", "ID", "EI", "sh"]);
// What may come before the run: text objects that show nothing, their state
// (which no path reads), saves, restores, matrices (checked to leave the
// identity) and marked content. Anything else may change how the run paints.
const NEUTRAL_BEFORE_RUN: ReadonlySet<string> = new Set([
  "BT",
  "ET",
  "Tf",
  "Tc",
  "Tw",
  "Tz",
  "TL",
  "Tr",
  "Ts",
  "Td",
  "TD",
  "Tm",
  "T*",
  "q",
  "Q",
  "cm",
  "BMC",
  "BDC",
  "EMC",
  "MP",
  "DP",
  "BX",
  "EX",
]);
// Operations that change the graphics or text state when not enclosed in q ... Q.
const STATE_OPERATORS: ReadonlySet<string> = new Set([
  "cm",
  "w",
  "J",
  "j",
  "M",
  "d",
  "ri",
  "i",
  "gs",
  "CS",
  "cs",
  "SC",
  "SCN",
  "sc",
  "scn",
  "G",
  "g",
  "RG",
  "rg",
  "K",
  "k",
  "W",
  "W*",
  "Tf",
  "Tc",
  "Tw",
  "Tz",
  "TL",
  "Tr",
  "Ts",
  "d0",
  "d1",
]);
const IDENTITY = [1, 0, 0, 1, 0, 0];
const MATRIX_TOLERANCE = 1e-9;

export interface NonTextRun {
  /** Offsets of the run in the text, and its first and last operation (indexes). */
  start: number;
  end: number;
  firstOperation: number;
  lastOperation: number;
  operationCount: number;
  pathOperationCount: number;
}

export interface RasterizableRun extends NonTextRun {
  firstVisible: number;
  lastVisible: number;
  /** The run's text before its first visible operation and after its last. */
  prefix: string;
  suffix: string;
  /** Names the visible stretch paints through: Do operands, and pattern names of scn and SCN. */
  xObjectNames: string[];
  patternNames: string[];
}

/** True when an operation of the stream shows or positions text. */
export function showsText(list: ContentStreamOperationList): boolean {
  for (let index = 0; index < list.count; index += 1) if (TEXT_OPERATORS.has(list.operatorOf(index))) return true;
  return false;
}

/** True when an operation shows text (Tj, TJ and the quotes). */
export function paintsText(list: ContentStreamOperationList): boolean {
  for (let index = 0; index < list.count; index += 1) if (TEXT_SHOWING.has(list.operatorOf(index))) return true;
  return false;
}

/**
 * The runs outside text objects: the first begins at the first operation,
 * a BT outside a text object ends a run at its start, its ET begins the
 * next one at its end; the last ends at the end of the text. Runs without
 * operations are dropped.
 */
export function collectNonTextRuns(list: ContentStreamOperationList): NonTextRun[] {
  const runs: NonTextRun[] = [];
  let current: NonTextRun | null = null;
  let start = list.count > 0 ? list.startOf(0) : 0;
  let inText = false;
  const finish = (end: number) => {
    if (current) runs.push({ ...current, start, end });
    current = null;
  };
  for (let index = 0; index < list.count; index += 1) {
    const operator = list.operatorOf(index);
    if (inText) {
      if (operator === "ET") {
        inText = false;
        start = list.endOf(index);
      }
      continue;
    }
    if (operator === "BT") {
      finish(list.startOf(index));
      inText = true;
      continue;
    }
    current ??= {
      start,
      end: start,
      firstOperation: index,
      lastOperation: index,
      operationCount: 0,
      pathOperationCount: 0,
    };
    current.lastOperation = index;
    current.operationCount += 1;
    if (RASTER_PATH_OPERATORS.has(operator)) current.pathOperationCount += 1;
  }
  finish(list.source.length);
  return runs;
}

function longestRun(runs: NonTextRun[]): NonTextRun | undefined {
  let best: NonTextRun | undefined;
  for (const run of runs) {
    const length = run.end - run.start;
    const bestLength = best ? best.end - best.start : -1;
    if (
      !best ||
      length > bestLength ||
      (length === bestLength &&
        (run.pathOperationCount > best.pathOperationCount ||
          (run.pathOperationCount === best.pathOperationCount && run.operationCount > best.operationCount)))
    )
      best = run;
  }
  return best;
}

function numbersOf(list: ContentStreamOperationList, index: number): number[] {
  const values: number[] = [];
  for (let operand = 0; operand < list.operandCountOf(index); operand += 1) {
    values.push(list.tokens.numberOf(list.operandTokenOf(index, operand)));
  }
  return values;
}

function multiply(m: number[], n: number[]): number[] {
  return [
    m[0] * n[0] + m[1] * n[2],
    m[0] * n[1] + m[1] * n[3],
    m[2] * n[0] + m[3] * n[2],
    m[2] * n[1] + m[3] * n[3],
    m[4] * n[0] + m[5] * n[2] + n[4],
    m[4] * n[1] + m[5] * n[3] + n[5],
  ];
}

function lastNameOperand(list: ContentStreamOperationList, index: number): string | undefined {
  const count = list.operandCountOf(index);
  if (count === 0) return undefined;
  const token = list.operandTokenOf(index, count - 1);
  return list.tokens.kindCodeOf(token) === KIND_NAME ? String(list.tokens.valueOf(token)) : undefined;
}

/**
 * True when everything before the run leaves the page blank and the state
 * as it starts: only operations that paint nothing and set no state a path
 * reads, and the matrix at identity where the run begins. (The run's own
 * prefix may set state: it is part of what is rendered.)
 */
function blankBeforeRun(list: ContentStreamOperationList, run: NonTextRun): boolean {
  const stack: number[][] = [IDENTITY];
  for (let index = 0; index < run.firstOperation; index += 1) {
    const operator = list.operatorOf(index);
    if (!NEUTRAL_BEFORE_RUN.has(operator)) return false;
    if (operator === "q") stack.push(stack[stack.length - 1]);
    else if (operator === "Q") {
      if (stack.length > 1) stack.pop();
    } else if (operator === "cm") {
      const values = numbersOf(list, index);
      if (values.length !== 6 || !values.every(Number.isFinite)) return false;
      stack[stack.length - 1] = multiply(values, stack[stack.length - 1]);
    }
  }
  return stack[stack.length - 1].every((value, at) => Math.abs(value - IDENTITY[at]) < MATRIX_TOLERANCE);
}

/** True when no optional-content sequence (BDC /OC) is open anywhere in the run. */
function outsideOptionalContent(list: ContentStreamOperationList, run: NonTextRun): boolean {
  const open: boolean[] = [];
  for (let index = 0; index <= run.lastOperation; index += 1) {
    const operator = list.operatorOf(index);
    if (operator === "BDC" || operator === "BMC") {
      const tag = list.operandCountOf(index) > 0 ? list.tokens.valueOf(list.operandTokenOf(index, 0)) : undefined;
      open.push(operator === "BDC" && tag === "OC");
    } else if (operator === "EMC") open.pop();
    if (index >= run.firstOperation && open.includes(true)) return false;
  }
  return true;
}

/**
 * True when the stretch leaves the state as it found it: saves and marked
 * content balanced within it, and every state change enclosed in q ... Q.
 */
function stateNeutral(list: ContentStreamOperationList, first: number, last: number): boolean {
  let depth = 0;
  let marked = 0;
  for (let index = first; index <= last; index += 1) {
    const operator = list.operatorOf(index);
    if (operator === "q") depth += 1;
    else if (operator === "Q") {
      if (depth === 0) return false;
      depth -= 1;
    } else if (operator === "BMC" || operator === "BDC") marked += 1;
    else if (operator === "EMC") {
      if (marked === 0) return false;
      marked -= 1;
    } else if (depth === 0 && STATE_OPERATORS.has(operator)) return false;
  }
  return depth === 0 && marked === 0;
}

/**
 * The run that rasterisation would replace, or null when the stream does
 * not qualify: it must show text; its longest non-text run must span
 * 800,000 characters, hold 40,000 path operations and make 0.75 of the
 * text; its visible stretch must span 800,000 characters; nothing may be
 * painted or set before it, no optional content may be open in it, and
 * the stretch must be state-neutral.
 */
export function findRasterizableRun(list: ContentStreamOperationList): RasterizableRun | null {
  const source = list.source;
  if (!showsText(list)) return null;
  const run = longestRun(collectNonTextRuns(list));
  if (!run) return null;
  const length = run.end - run.start;
  if (
    length < NON_TEXT_SEGMENT_RASTERIZATION_MIN_SEGMENT_BYTES ||
    run.pathOperationCount < NON_TEXT_SEGMENT_RASTERIZATION_MIN_PATH_OPERATIONS ||
    length < NON_TEXT_SEGMENT_RASTERIZATION_MIN_SEGMENT_RATIO * source.length
  )
    return null;
  let firstVisible = -1;
  let lastVisible = -1;
  for (let index = run.firstOperation; index <= run.lastOperation; index += 1) {
    if (!VISIBLE_OPERATORS.has(list.operatorOf(index))) continue;
    if (firstVisible < 0) firstVisible = index;
    lastVisible = index;
  }
  if (firstVisible < 0) return null;
  const visibleStart = list.startOf(firstVisible);
  const visibleEnd = list.endOf(lastVisible);
  if (visibleEnd - visibleStart < NON_TEXT_SEGMENT_RASTERIZATION_MIN_SEGMENT_BYTES) return null;
  if (
    !blankBeforeRun(list, run) ||
    !outsideOptionalContent(list, run) ||
    !stateNeutral(list, firstVisible, lastVisible)
  )
    return null;
  const xObjectNames = new Set<string>();
  const patternNames = new Set<string>();
  for (let index = firstVisible; index <= lastVisible; index += 1) {
    const operator = list.operatorOf(index);
    const name =
      operator === "Do" || operator === "scn" || operator === "SCN" ? lastNameOperand(list, index) : undefined;
    if (name === undefined) continue;
    (operator === "Do" ? xObjectNames : patternNames).add(name);
  }
  return {
    ...run,
    firstVisible,
    lastVisible,
    prefix: source.slice(run.start, visibleStart),
    suffix: source.slice(visibleEnd, run.end),
    xObjectNames: [...xObjectNames],
    patternNames: [...patternNames],
  };
}

/**
 * The run's text as a page of its own: followed, when the run leaves
 * marked content or saved states open, by one EMC per open sequence and
 * then one Q per open state, each on its own line (depths never below 0).
 */
export function renderCopyContent(list: ContentStreamOperationList, run: NonTextRun): string {
  let depth = 0;
  let marked = 0;
  for (let index = run.firstOperation; index <= run.lastOperation; index += 1) {
    const operator = list.operatorOf(index);
    if (operator === "q") depth += 1;
    else if (operator === "Q") depth = Math.max(0, depth - 1);
    else if (operator === "BMC" || operator === "BDC") marked += 1;
    else if (operator === "EMC") marked = Math.max(0, marked - 1);
  }
  const text = list.source.slice(run.start, run.end);
  if (depth === 0 && marked === 0) return text;
  return `${text}\n${"EMC\n".repeat(marked)}${"Q\n".repeat(depth)}`;
}
