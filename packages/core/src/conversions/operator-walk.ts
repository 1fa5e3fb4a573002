// One walk over a page's operator list as pdf.js reports it: the transform
// stack (save, restore, transform, in list order), the line width, and the
// paths in the form the table readers use. Shared by table extraction and
// the Word export. Pure: the operator codes come from the caller's pdf.js.

/** A 2D affine matrix [a, b, c, d, e, f]. */
export type Matrix = [number, number, number, number, number, number];

/** The operator codes the walk reads (pdf.js's OPS). */
export interface OperatorCodes {
  save: number;
  restore: number;
  transform: number;
  setLineWidth: number;
  constructPath: number;
  [name: string]: number;
}

export interface OperatorList {
  fnArray: ArrayLike<number>;
  argsArray: ArrayLike<unknown>;
}

/** A path step as the readers use it. */
export type PathStep =
  | { kind: "rectangle"; x: number; y: number; width: number; height: number }
  | { kind: "move"; x: number; y: number }
  | { kind: "line"; x: number; y: number };

export const IDENTITY: Readonly<Matrix> = Object.freeze([1, 0, 0, 1, 0, 0]) as Readonly<Matrix>;

// pdf.js 5's drawing commands in a constructPath buffer.
const MOVE = 0;
const LINE = 1;
const CUBIC = 2;
const QUADRATIC = 3;
const CLOSE = 4;
const CUBIC_COORDINATES = 6;
const QUADRATIC_COORDINATES = 4;

/** m × n: the transform n followed by m's (PDF's `cm` order: new = operand × current). */
export function multiply(m: Readonly<Matrix>, n: Readonly<Matrix>): Matrix {
  return [
    m[0] * n[0] + m[1] * n[2],
    m[0] * n[1] + m[1] * n[3],
    m[2] * n[0] + m[3] * n[2],
    m[2] * n[1] + m[3] * n[3],
    m[4] * n[0] + m[5] * n[2] + n[4],
    m[4] * n[1] + m[5] * n[3] + n[5],
  ];
}

/** The point (x, y) through `m`. */
export function apply(m: Readonly<Matrix>, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

interface Segment {
  points: Array<[number, number]>;
  closed: boolean;
}

function isAxisRectangle(points: Array<[number, number]>): boolean {
  if (points.length !== 4) return false;
  const [p0, p1, p2, p3] = points;
  const horizontalFirst = p0[1] === p1[1] && p1[0] === p2[0] && p2[1] === p3[1] && p3[0] === p0[0];
  const verticalFirst = p0[0] === p1[0] && p1[1] === p2[1] && p2[0] === p3[0] && p3[1] === p0[1];
  return horizontalFirst || verticalFirst;
}

function stepsOfSegment({ points, closed }: Segment): PathStep[] {
  if (points.length === 0) return [];
  if (closed && isAxisRectangle(points)) {
    const xs = points.map(([x]) => x);
    const ys = points.map(([, y]) => y);
    const x = Math.min(...xs);
    const y = Math.min(...ys);
    return [{ kind: "rectangle", x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y }];
  }
  const [first, ...rest] = points;
  const steps: PathStep[] = [{ kind: "move", x: first[0], y: first[1] }];
  for (const [x, y] of rest) steps.push({ kind: "line", x, y });
  if (closed && points.length > 1) steps.push({ kind: "line", x: first[0], y: first[1] });
  return steps;
}

/**
 * The steps of a constructPath's drawing buffer: a move starts a segment
 * (flushing the open one), a line adds a point, a curve flushes and starts
 * a new segment at its end point, a close flushes the segment as closed,
 * and anything else ends the reading. A closed segment of four points
 * forming an axis-aligned rectangle becomes one rectangle.
 */
export function readPathBuffer(buffer: ArrayLike<number> | null | undefined): PathStep[] {
  const steps: PathStep[] = [];
  if (!buffer) return steps;
  let open: Segment = { points: [], closed: false };
  const flush = (closed: boolean) => {
    if (open.points.length > 0) steps.push(...stepsOfSegment({ points: open.points, closed }));
    open = { points: [], closed: false };
  };
  let at = 0;
  reading: while (at < buffer.length) {
    const command = buffer[at];
    switch (command) {
      case MOVE:
        flush(false);
        open.points.push([buffer[at + 1], buffer[at + 2]]);
        at += 3;
        break;
      case LINE:
        open.points.push([buffer[at + 1], buffer[at + 2]]);
        at += 3;
        break;
      case CUBIC:
      case QUADRATIC: {
        const count = command === CUBIC ? CUBIC_COORDINATES : QUADRATIC_COORDINATES;
        flush(false);
        open.points.push([buffer[at + count - 1], buffer[at + count]]);
        at += count + 1;
        break;
      }
      case CLOSE:
        flush(true);
        at += 1;
        break;
      default:
        break reading;
    }
  }
  flush(false);
  return steps;
}

/** The path buffer of a constructPath's arguments ([paintOp, [buffer], minMax]), or null. */
export function pathBufferOf(args: unknown): ArrayLike<number> | null {
  if (!Array.isArray(args)) return null;
  const data = args[1];
  const buffer = Array.isArray(data) ? data[0] : null;
  return buffer && typeof (buffer as ArrayLike<number>).length === "number" ? (buffer as ArrayLike<number>) : null;
}

export interface WalkState {
  /** The matrix in force. */
  matrix: Matrix;
  /** The line width set last, or null when none was set. */
  lineWidth: number | null;
}

export interface WalkOptions {
  /** Throw at a restore with nothing saved (else the matrix becomes the identity). */
  strictRestore?: boolean;
  /** Called for every painted path with its steps and the state in force. */
  onPath?: (steps: PathStep[], state: Readonly<WalkState>, paintOp: number) => void;
  /** Called for every other operation with the state in force. */
  onOperation?: (fn: number, args: unknown, state: Readonly<WalkState>) => void;
}

/**
 * Walks `list` in order. A save pushes the matrix and line width, a restore
 * pops them (the identity and no width on an empty stack, or a thrown error
 * with `strictRestore`), a transform multiplies the matrix by its operand.
 */
export function walkOperatorList(list: OperatorList, OPS: OperatorCodes, options: WalkOptions = {}): void {
  const { strictRestore = false, onPath, onOperation } = options;
  const stack: WalkState[] = [];
  let state: WalkState = { matrix: [...IDENTITY] as Matrix, lineWidth: null };
  const count = list.fnArray.length;
  for (let index = 0; index < count; index += 1) {
    const fn = list.fnArray[index];
    const args = list.argsArray[index] as unknown[];
    if (fn === OPS.save) {
      stack.push({ matrix: [...state.matrix] as Matrix, lineWidth: state.lineWidth });
    } else if (fn === OPS.restore) {
      const restored = stack.pop();
      if (!restored && strictRestore) throw new Error("The page restores a graphics state it never saved.");
      state = restored ?? { matrix: [...IDENTITY] as Matrix, lineWidth: null };
    } else if (fn === OPS.transform) {
      state = { ...state, matrix: multiply(args as unknown as Matrix, state.matrix) };
    } else if (fn === OPS.setLineWidth) {
      state = { ...state, lineWidth: Number(args?.[0]) };
    } else if (fn === OPS.constructPath) {
      onPath?.(readPathBuffer(pathBufferOf(args)), state, Number(args?.[0]));
    } else {
      onOperation?.(fn, args, state);
    }
  }
}
