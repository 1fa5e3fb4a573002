// How much of a glyph or image quad lies under the redaction rectangles,
// and the rule that decides whether a glyph counts as covered.

import type { Point, Quad } from "./matrix";

/** A rectangle in page user space (y up), in points. */
export interface PdfRect {
  left: number;
  bottom: number;
  right: number;
  top: number;
}

// Below this area a quad has no measurable surface (a zero font size).
const DEGENERATE_AREA = 1e-9;
// A degenerate quad counts when its centroid lies this close to a box.
const DEGENERATE_MARGIN = 0.75;
// Bounds measured apart from the quads may differ from them by rounding;
// the test for "nowhere near a box" allows this much more.
const BOUNDS_TOLERANCE = 1e-6;
// A glyph whose centroid lies this close to a box counts as covered.
const CENTROID_MARGIN = 0.01;
// A glyph counts as covered from 30 per cent of its area on.
const COVERED_FRACTION = 0.3;
const MIN_POLYGON_POINTS = 3;

/** The polygon's area by the shoelace formula, as an absolute value. */
export function polygonArea(points: readonly Point[]): number {
  let twice = 0;
  for (let index = 0; index < points.length; index += 1) {
    const current = points[index];
    const next = points[(index + 1) % points.length];
    twice += current.x * next.y - next.x * current.y;
  }
  return Math.abs(twice) / 2;
}

type Inside = (point: Point) => boolean;
type Crossing = (from: Point, to: Point) => Point;

function crossingAtX(x: number): Crossing {
  return (from, to) => ({ x, y: from.y + ((to.y - from.y) * (x - from.x)) / (to.x - from.x) });
}

function crossingAtY(y: number): Crossing {
  return (from, to) => ({ x: from.x + ((to.x - from.x) * (y - from.y)) / (to.y - from.y), y });
}

/** One Sutherland-Hodgman pass against one edge of the rectangle. */
function clipAgainstEdge(points: readonly Point[], inside: Inside, crossing: Crossing): Point[] {
  const clipped: Point[] = [];
  for (let index = 0; index < points.length; index += 1) {
    const current = points[index];
    const previous = points[(index + points.length - 1) % points.length];
    const currentInside = inside(current);
    const previousInside = inside(previous);
    if (currentInside) {
      if (!previousInside) clipped.push(crossing(previous, current));
      clipped.push(current);
    } else if (previousInside) {
      clipped.push(crossing(previous, current));
    }
  }
  return clipped;
}

/** The polygon clipped against the rectangle's left, right, bottom and top edges (points on an edge are inside). */
export function clipPolygonToRect(points: readonly Point[], rect: PdfRect): Point[] {
  let clipped: Point[] = [...points];
  clipped = clipAgainstEdge(clipped, (point) => point.x >= rect.left, crossingAtX(rect.left));
  clipped = clipAgainstEdge(clipped, (point) => point.x <= rect.right, crossingAtX(rect.right));
  clipped = clipAgainstEdge(clipped, (point) => point.y >= rect.bottom, crossingAtY(rect.bottom));
  return clipAgainstEdge(clipped, (point) => point.y <= rect.top, crossingAtY(rect.top));
}

/** The smallest rectangle holding the quad. */
export function quadBounds(quad: Quad): PdfRect {
  const xs = quad.map((point) => point.x);
  const ys = quad.map((point) => point.y);
  return { left: Math.min(...xs), bottom: Math.min(...ys), right: Math.max(...xs), top: Math.max(...ys) };
}

function quadCentroid(quad: Quad): Point {
  return {
    x: (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4,
    y: (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4,
  };
}

function liesInWidened(point: Point, rect: PdfRect, margin: number): boolean {
  return (
    point.x >= rect.left - margin &&
    point.x <= rect.right + margin &&
    point.y >= rect.bottom - margin &&
    point.y <= rect.top + margin
  );
}

function centroidNearAny(quad: Quad, rects: readonly PdfRect[], margin: number): boolean {
  const centroid = quadCentroid(quad);
  return rects.some((rect) => liesInWidened(centroid, rect, margin));
}

/**
 * The largest share of the quad's area inside one rectangle, 0 to 1. A quad
 * without area is 1 when its centroid lies within 0.75 of a rectangle,
 * else 0.
 */
export function quadCoverage(quad: Quad, rects: readonly PdfRect[]): number {
  const area = polygonArea(quad);
  if (!(area > DEGENERATE_AREA)) return centroidNearAny(quad, rects, DEGENERATE_MARGIN) ? 1 : 0;
  let best = 0;
  for (const rect of rects) {
    const clipped = clipPolygonToRect(quad, rect);
    if (clipped.length < MIN_POLYGON_POINTS) continue;
    best = Math.max(best, polygonArea(clipped) / area);
  }
  return best;
}

/**
 * Whether the rectangle meets some box widened by the largest margin a
 * coverage rule uses: when it does not, nothing inside it can count as
 * covered.
 */
export function rectNearAnyBox(bounds: PdfRect, rects: readonly PdfRect[]): boolean {
  const margin = DEGENERATE_MARGIN + BOUNDS_TOLERANCE;
  return rects.some(
    (rect) =>
      bounds.left <= rect.right + margin &&
      bounds.right >= rect.left - margin &&
      bounds.bottom <= rect.top + margin &&
      bounds.top >= rect.bottom - margin,
  );
}

function boundsNearAny(quad: Quad, rects: readonly PdfRect[]): boolean {
  const [p0, p1, p2, p3] = quad;
  return rectNearAnyBox(
    {
      left: Math.min(p0.x, p1.x, p2.x, p3.x),
      right: Math.max(p0.x, p1.x, p2.x, p3.x),
      bottom: Math.min(p0.y, p1.y, p2.y, p3.y),
      top: Math.max(p0.y, p1.y, p2.y, p3.y),
    },
    rects,
  );
}

/** True when the glyph's centroid lies in a rectangle (widened by 0.01) or 30 per cent of it is covered. */
export function isGlyphRedacted(quad: Quad, rects: readonly PdfRect[]): boolean {
  if (!boundsNearAny(quad, rects)) return false;
  return centroidNearAny(quad, rects, CENTROID_MARGIN) || quadCoverage(quad, rects) >= COVERED_FRACTION;
}

export function quadIntersectsRects(quad: Quad, rects: readonly PdfRect[]): boolean {
  return quadCoverage(quad, rects) > 0;
}
