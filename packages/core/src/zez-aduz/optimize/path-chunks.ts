// Filled path shapes of a content stream that could be drawn from one form:
// each run of path construction closed by a fill, under no transform other
// than translations, with a signature that is equal for equal shapes drawn
// at different places.

import { type ContentStreamOperationList, parseContentStreamOperationList } from "../operations/operation-list";
import { KIND_NAME } from "../syntax/token-store";
import { formatPdfOperandNumber } from "./xobject-resources";

/** One shape occurrence: offsets in the decoded Latin-1 text, its signature, origin and box (origin included). */
export interface ReusablePathChunk {
  start: number;
  end: number;
  source: string;
  signature: string;
  originX: number;
  originY: number;
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

type TransformKind = "identity" | "translation" | "complex";

// Numeric operands each construction operator takes; fills take none.
const CONSTRUCTION_OPERANDS: Readonly<Record<string, number>> = { m: 2, l: 2, c: 6, v: 4, y: 4, re: 4, h: 0 };
const FILL_OPERATORS: ReadonlySet<string> = new Set(["f", "F", "f*"]);
const FIRST_OPERATORS: ReadonlySet<string> = new Set(["m", "re"]);
// Operators that set the fill colour; a name operand of scn (or cs /Pattern) makes it a pattern.
const FILL_COLOUR_OPERATORS: ReadonlySet<string> = new Set(["g", "rg", "k", "sc", "scn", "cs"]);

interface ChunkOperation {
  operator: string;
  numbers: number[];
}

function numericOperands(list: ContentStreamOperationList, index: number): number[] | null {
  const count = list.operandCountOf(index);
  const numbers: number[] = new Array(count);
  for (let operand = 0; operand < count; operand += 1) {
    const value = list.tokens.numberOf(list.operandTokenOf(index, operand));
    if (!Number.isFinite(value)) return null;
    numbers[operand] = value;
  }
  return numbers;
}

function kindOfMatrix(numbers: number[] | null): TransformKind {
  if (!numbers || numbers.length !== 6) return "complex";
  const [a, b, c, d, e, f] = numbers;
  if (a !== 1 || b !== 0 || c !== 0 || d !== 1) return "complex";
  return e === 0 && f === 0 ? "identity" : "translation";
}

function combineKinds(left: TransformKind, right: TransformKind): TransformKind {
  if (left === "complex" || right === "complex") return "complex";
  return left === "translation" || right === "translation" ? "translation" : "identity";
}

/** True when the colour operation leaves a pattern as the fill. */
function setsPatternFill(list: ContentStreamOperationList, index: number, operator: string): boolean {
  const count = list.operandCountOf(index);
  if (count === 0) return false;
  const last = list.operandTokenOf(index, count - 1);
  if (list.tokens.kindCodeOf(last) !== KIND_NAME) return false;
  if (operator === "scn") return true;
  return operator === "cs" && list.tokens.valueOf(last) === "Pattern";
}

const part = (dx: number, dy: number) => `${formatPdfOperandNumber(dx)},${formatPdfOperandNumber(dy)}`;

/** The chunk's signature and box, or null when an operation has the wrong operands. */
function describeChunk(operations: ChunkOperation[]): Omit<ReusablePathChunk, "start" | "end" | "source"> | null {
  const [first] = operations;
  if (operations.length < 2 || !FIRST_OPERATORS.has(first.operator) || first.numbers.length < 2) return null;
  const [originX, originY] = first.numbers;
  let minX = originX;
  let minY = originY;
  let maxX = originX;
  let maxY = originY;
  const include = (x: number, y: number) => {
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  };
  const parts: string[] = [];
  for (const { operator, numbers } of operations) {
    const expected = FILL_OPERATORS.has(operator) ? 0 : CONSTRUCTION_OPERANDS[operator];
    if (expected === undefined || numbers.length !== expected) return null;
    const points: [number, number][] = [];
    for (let at = 0; at + 1 < numbers.length; at += 2) points.push([numbers[at], numbers[at + 1]]);
    if (operator === "re") {
      const [x, y, width, height] = numbers;
      include(x, y);
      include(x + width, y + height);
      parts.push(`re:${part(x - originX, y - originY)};${part(width, height)}`);
      continue;
    }
    for (const [x, y] of points) include(x, y);
    parts.push(
      points.length === 0
        ? operator
        : `${operator}:${points.map(([x, y]) => part(x - originX, y - originY)).join(";")}`,
    );
  }
  const signature = parts.join("|");
  return signature ? { signature, originX, originY, minX, minY, maxX, maxY } : null;
}

/**
 * The reusable path chunks of a content stream's decoded text, in order.
 * A chunk is a run of m, l, c, v, y, h and re closed by f, F or f*; q, Q,
 * cm and every other operation end the chunk being built. Construction
 * under a transform with rotation, scaling or skew is ignored, and so is
 * construction while the fill is a pattern (a pattern is placed in the
 * coordinates of the stream that paints it, so a shape moved into a form
 * would show it shifted). A chunk needs two operations at least, an m or
 * re first, and the right numeric operands everywhere.
 */
export function collectReusablePathChunks(source: string): ReusablePathChunk[] {
  const list = parseContentStreamOperationList(source);
  const kinds: TransformKind[] = ["identity"];
  const patternFill: boolean[] = [false];
  const chunks: ReusablePathChunk[] = [];
  let building: { start: number; end: number; operations: ChunkOperation[] } | null = null;
  const close = () => {
    if (!building) return;
    const described = describeChunk(building.operations);
    if (described)
      chunks.push({
        start: building.start,
        end: building.end,
        source: source.slice(building.start, building.end),
        ...described,
      });
    building = null;
  };
  for (let index = 0; index < list.count; index += 1) {
    const operator = list.operatorOf(index);
    const top = kinds.length - 1;
    if (operator === "q") {
      kinds.push(kinds[top]);
      patternFill.push(patternFill[top]);
      building = null;
    } else if (operator === "Q") {
      if (kinds.length > 1) {
        kinds.pop();
        patternFill.pop();
      }
      building = null;
    } else if (operator === "cm") {
      kinds[top] = combineKinds(kinds[top], kindOfMatrix(numericOperands(list, index)));
      building = null;
    } else if (Object.hasOwn(CONSTRUCTION_OPERANDS, operator)) {
      if (kinds[top] === "complex" || patternFill[top]) {
        building = null;
        continue;
      }
      const numbers = numericOperands(list, index) ?? [Number.NaN];
      building ??= { start: list.startOf(index), end: list.endOf(index), operations: [] };
      building.operations.push({ operator, numbers });
      building.end = list.endOf(index);
    } else if (FILL_OPERATORS.has(operator)) {
      if (!building) continue;
      building.operations.push({ operator, numbers: [] });
      building.end = list.endOf(index);
      close();
    } else {
      if (FILL_COLOUR_OPERATORS.has(operator)) patternFill[top] = setsPatternFill(list, index, operator);
      building = null;
    }
  }
  close();
  return chunks;
}
