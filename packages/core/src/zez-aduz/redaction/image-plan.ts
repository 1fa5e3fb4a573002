// From an image drawing under redaction boxes to the pixels that must be
// blanked. The drawing's CTM maps the unit square to the page; its sample
// matrix maps sample space (u across, v down) there, so row 0 is the top of
// the drawn image. Axis-aligned drawings blank whole pixel rectangles;
// rotated or skewed ones test each pixel's cell against the box.

import { PDFName, PDFRef, PDFStream, type PDFDict, type PDFDocument } from "../streams/pdf-library";
import type { ImageDrawRecord } from "./content-analysis";
import { type PdfRect, quadBounds } from "./coverage";
import { type Matrix, type Point, type Quad, transformPoint, transformRectToQuad } from "./matrix";
import { resolveSupportedImageInfo, type SupportedImageInfo } from "./image-support";

export type ImageAxis = "x" | "y";

/** Pixels of one image to blank for one box; right and bottom exclusive, row 0 at the top. */
export interface ImagePixelSelection {
  pixelRect: { left: number; top: number; right: number; bottom: number };
  targetRect: PdfRect;
  /** True when each pixel of `pixelRect` must be tested against the box. */
  exact: boolean;
}

/** One image drawing under a box, with what is needed to write its blanked copy. */
export interface ImageRedactionPlan extends SupportedImageInfo {
  streamPlanIndex: number;
  operationIndex: number;
  name: string;
  xObjectDict: PDFDict;
  ref: PDFRef;
  stream: PDFStream;
  /** Bounding rectangle of the drawn unit square in page space. */
  rect: PdfRect;
  columnAxis?: ImageAxis;
  columnOriginAtMax?: boolean;
  rowAxis?: ImageAxis;
  rowOriginAtMax?: boolean;
  sampleMatrix: Matrix;
  inverseSampleMatrix: Matrix;
  pixelSelections: ImagePixelSelection[];
}

export interface ImageDrawContext {
  pdfDoc: PDFDocument;
}

// Matrix entries and determinants this small count as zero.
const ZERO = 0.001;
// A cell corner counts as inside a box widened this much.
const CORNER_MARGIN = 0.001;

function rectsOverlap(first: PdfRect, second: PdfRect): boolean {
  return (
    Math.min(first.right, second.right) > Math.max(first.left, second.left) &&
    Math.min(first.top, second.top) > Math.max(first.bottom, second.bottom)
  );
}

function invert(matrix: Matrix): Matrix | undefined {
  const [a, b, c, d, e, f] = matrix;
  const determinant = a * d - b * c;
  if (Math.abs(determinant) <= ZERO) return undefined;
  return [
    d / determinant,
    -b / determinant,
    -c / determinant,
    a / determinant,
    (c * f - d * e) / determinant,
    (b * e - a * f) / determinant,
  ];
}

type AxisMapping = Pick<ImageRedactionPlan, "columnAxis" | "columnOriginAtMax" | "rowAxis" | "rowOriginAtMax">;

function axisMapping([a, b, c, d]: Matrix): AxisMapping {
  const zero = (value: number): boolean => Math.abs(value) <= ZERO;
  if (zero(b) && zero(c) && !zero(a) && !zero(d)) {
    return { columnAxis: "x", columnOriginAtMax: a < 0, rowAxis: "y", rowOriginAtMax: d > 0 };
  }
  if (zero(a) && zero(d) && !zero(b) && !zero(c)) {
    return { columnAxis: "y", columnOriginAtMax: b < 0, rowAxis: "x", rowOriginAtMax: c > 0 };
  }
  return {};
}

/**
 * The plan of one image drawing, without pixel selections: undefined when
 * the drawn square overlaps no box with positive area; a sentence when the
 * image is inline in the resources, its transform is singular, or its
 * samples are not supported (`resolveSupportedImageInfo`).
 */
export function resolveImageDrawUse(
  draw: ImageDrawRecord,
  context: ImageDrawContext,
  targetRects: readonly PdfRect[],
): ImageRedactionPlan | string | undefined {
  const rect = quadBounds(transformRectToQuad(draw.ctm, 0, 0, 1, 1));
  if (!targetRects.some((target) => rectsOverlap(rect, target))) return undefined;
  const ref = draw.xObjectDict.get(PDFName.of(draw.name));
  if (!(ref instanceof PDFRef)) {
    return `Inline XObject /${draw.name} is not supported by zez-aduz rectangle redaction yet.`;
  }
  const [a, b, c, d, e, f] = draw.ctm;
  const sampleMatrix: Matrix = [a, b, -c, -d, c + e, d + f];
  const inverseSampleMatrix = invert(sampleMatrix);
  if (!inverseSampleMatrix) {
    return `Image XObject /${draw.name} uses a singular transform, which zez-aduz rectangle redaction does not support yet.`;
  }
  const stream = context.pdfDoc.context.lookup(ref);
  if (!(stream instanceof PDFStream)) return `XObject /${draw.name} is not a stream.`;
  const info = resolveSupportedImageInfo(stream);
  if (typeof info === "string") return `Image XObject /${draw.name} is unsupported: ${info}`;
  return {
    streamPlanIndex: draw.streamPlanIndex,
    operationIndex: draw.operationIndex,
    name: draw.name,
    xObjectDict: draw.xObjectDict,
    ref,
    stream,
    rect,
    ...info,
    ...axisMapping(draw.ctm),
    sampleMatrix,
    inverseSampleMatrix,
    pixelSelections: [],
  };
}

/** The overlap's fractions of `rect` along one axis, measured from the origin side. */
function axisFractions(rect: PdfRect, overlap: PdfRect, axis: ImageAxis, originAtMax: boolean): [number, number] {
  const [low, high, overlapLow, overlapHigh] =
    axis === "x"
      ? [rect.left, rect.right, overlap.left, overlap.right]
      : [rect.bottom, rect.top, overlap.bottom, overlap.top];
  const size = high - low;
  return originAtMax
    ? [(high - overlapHigh) / size, (high - overlapLow) / size]
    : [(overlapLow - low) / size, (overlapHigh - low) / size];
}

/**
 * The pixels of the image that one box selects, or undefined when none:
 * with an axis mapping, the whole pixels the overlap touches; otherwise the
 * box's bounds in sample space padded by one pixel, each pixel to be tested
 * (`pixelCellMeetsBox`). Clamped to the image.
 */
export function toImagePixelSelection(use: ImageRedactionPlan, targetRect: PdfRect): ImagePixelSelection | undefined {
  const { rect, pixelWidth: width, pixelHeight: height } = use;
  const overlap: PdfRect = {
    left: Math.max(rect.left, targetRect.left),
    bottom: Math.max(rect.bottom, targetRect.bottom),
    right: Math.min(rect.right, targetRect.right),
    top: Math.min(rect.top, targetRect.top),
  };
  if (!(overlap.right > overlap.left && overlap.top > overlap.bottom)) return undefined;
  if (!(rect.right > rect.left && rect.top > rect.bottom)) return undefined;
  let pixelRect: ImagePixelSelection["pixelRect"];
  let exact = false;
  if (use.columnAxis && use.rowAxis) {
    const [columnStart, columnEnd] = axisFractions(rect, overlap, use.columnAxis, use.columnOriginAtMax === true);
    const [rowStart, rowEnd] = axisFractions(rect, overlap, use.rowAxis, use.rowOriginAtMax === true);
    pixelRect = {
      left: Math.floor(columnStart * width),
      right: Math.ceil(columnEnd * width),
      top: Math.floor(rowStart * height),
      bottom: Math.ceil(rowEnd * height),
    };
  } else {
    const corners = rectCorners(targetRect).map((corner) =>
      transformPoint(use.inverseSampleMatrix, corner.x, corner.y),
    );
    const us = corners.map((corner) => corner.x);
    const vs = corners.map((corner) => corner.y);
    pixelRect = {
      left: Math.floor(Math.min(...us) * width) - 1,
      right: Math.ceil(Math.max(...us) * width) + 1,
      top: Math.floor(Math.min(...vs) * height) - 1,
      bottom: Math.ceil(Math.max(...vs) * height) + 1,
    };
    exact = true;
  }
  const clamped = {
    left: Math.max(0, pixelRect.left),
    top: Math.max(0, pixelRect.top),
    right: Math.min(width, pixelRect.right),
    bottom: Math.min(height, pixelRect.bottom),
  };
  if (clamped.right <= clamped.left || clamped.bottom <= clamped.top) return undefined;
  return { pixelRect: clamped, targetRect, exact };
}

function rectCorners(rect: PdfRect): Point[] {
  return [
    { x: rect.left, y: rect.bottom },
    { x: rect.right, y: rect.bottom },
    { x: rect.right, y: rect.top },
    { x: rect.left, y: rect.top },
  ];
}

function cross(origin: Point, first: Point, second: Point): number {
  return (first.x - origin.x) * (second.y - origin.y) - (first.y - origin.y) * (second.x - origin.x);
}

function sign(value: number): number {
  if (Math.abs(value) <= ZERO) return 0;
  return value > 0 ? 1 : -1;
}

/** True when the point lies inside the convex quad or on its edges. */
function insideQuad(point: Point, quad: Quad): boolean {
  let seen = 0;
  for (let index = 0; index < 4; index += 1) {
    const side = sign(cross(quad[index], quad[(index + 1) % 4], point));
    if (side === 0) continue;
    if (seen === 0) seen = side;
    else if (side !== seen) return false;
  }
  return true;
}

/** True when the two segments cross or touch. */
function segmentsCross(a: Point, b: Point, c: Point, d: Point): boolean {
  const d1 = sign(cross(c, d, a));
  const d2 = sign(cross(c, d, b));
  const d3 = sign(cross(a, b, c));
  const d4 = sign(cross(a, b, d));
  return d1 * d2 <= 0 && d3 * d4 <= 0;
}

/**
 * The exact pixel test: the pixel's cell, mapped through the sample matrix,
 * is blanked when its bounds overlap the box with positive area and a cell
 * corner lies in the box (widened by 0.001), a box corner lies in the cell,
 * or a cell edge crosses a box edge.
 */
export function pixelCellMeetsBox(use: ImageRedactionPlan, column: number, row: number, box: PdfRect): boolean {
  const u0 = column / use.pixelWidth;
  const u1 = (column + 1) / use.pixelWidth;
  const v0 = row / use.pixelHeight;
  const v1 = (row + 1) / use.pixelHeight;
  const cell = transformRectToQuad(use.sampleMatrix, u0, v0, u1, v1);
  if (!rectsOverlap(quadBounds(cell), box)) return false;
  const widened = (point: Point): boolean =>
    point.x >= box.left - CORNER_MARGIN &&
    point.x <= box.right + CORNER_MARGIN &&
    point.y >= box.bottom - CORNER_MARGIN &&
    point.y <= box.top + CORNER_MARGIN;
  if (cell.some(widened)) return true;
  const boxCorners = rectCorners(box);
  if (boxCorners.some((corner) => insideQuad(corner, cell))) return true;
  for (let edge = 0; edge < 4; edge += 1) {
    for (let side = 0; side < 4; side += 1) {
      if (segmentsCross(cell[edge], cell[(edge + 1) % 4], boxCorners[side], boxCorners[(side + 1) % 4])) return true;
    }
  }
  return false;
}
