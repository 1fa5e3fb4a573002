// Affine matrices in the PDF convention and the quads (four page-space
// corners) the redaction engine measures glyphs and images with.

/** a b c d e f: (x, y) maps to (a·x + c·y + e, b·x + d·y + f). */
export type Matrix = readonly [number, number, number, number, number, number];

export interface Point {
  x: number;
  y: number;
}

/** Glyph-space bottom-left, bottom-right, top-right, top-left, in page space. */
export type Quad = readonly [Point, Point, Point, Point];

export const IDENTITY_MATRIX: Matrix = [1, 0, 0, 1, 0, 0];
export const MATRIX_NUMBER_COUNT = 6;

/** left·right: applies `right` first, then `left`. */
export function multiplyMatrices(left: Matrix, right: Matrix): Matrix {
  const [la, lb, lc, ld, le, lf] = left;
  const [ra, rb, rc, rd, re, rf] = right;
  return [
    la * ra + lc * rb,
    lb * ra + ld * rb,
    la * rc + lc * rd,
    lb * rc + ld * rd,
    la * re + lc * rf + le,
    lb * re + ld * rf + lf,
  ];
}

export function translationMatrix(tx: number, ty: number): Matrix {
  return [1, 0, 0, 1, tx, ty];
}

/** `matrix`·translate(tx, ty): a move within the space `matrix` maps from. */
export function translateMatrix(matrix: Matrix, tx: number, ty: number): Matrix {
  return multiplyMatrices(matrix, translationMatrix(tx, ty));
}

export function transformPoint(matrix: Matrix, x: number, y: number): Point {
  return { x: matrix[0] * x + matrix[2] * y + matrix[4], y: matrix[1] * x + matrix[3] * y + matrix[5] };
}

/** Six finite numbers as a matrix; undefined for anything else. */
export function toMatrix(values: readonly unknown[]): Matrix | undefined {
  if (values.length !== MATRIX_NUMBER_COUNT) return undefined;
  if (!values.every((value) => typeof value === "number" && Number.isFinite(value))) return undefined;
  return values as unknown as Matrix;
}

/** The image of the rectangle (x0, y0)-(x1, y1) in quad order. */
export function transformRectToQuad(matrix: Matrix, x0: number, y0: number, x1: number, y1: number): Quad {
  return [
    transformPoint(matrix, x0, y0),
    transformPoint(matrix, x1, y0),
    transformPoint(matrix, x1, y1),
    transformPoint(matrix, x0, y1),
  ];
}
