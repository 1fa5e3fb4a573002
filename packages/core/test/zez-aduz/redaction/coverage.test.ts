import assert from "node:assert/strict";
import { test } from "node:test";
import {
  clipPolygonToRect,
  isGlyphRedacted,
  type PdfRect,
  polygonArea,
  quadBounds,
  quadCoverage,
  quadIntersectsRects,
} from "../../../src/zez-aduz/redaction/coverage";
import { type Quad, transformRectToQuad } from "../../../src/zez-aduz/redaction/matrix";

/** The square (x, y)-(x + size, y + size) as a quad. */
function square(x: number, y: number, size: number): Quad {
  return [
    { x, y },
    { x: x + size, y },
    { x: x + size, y: y + size },
    { x, y: y + size },
  ];
}

const rect = (left: number, bottom: number, right: number, top: number): PdfRect => ({ left, bottom, right, top });

test("the shoelace area ignores orientation and clipping keeps only the part inside", () => {
  const glyph = square(0, 0, 10);
  assert.equal(polygonArea(glyph), 100);
  assert.equal(polygonArea([...glyph].reverse()), 100);
  const diamond: Quad = [
    { x: 5, y: 0 },
    { x: 10, y: 5 },
    { x: 5, y: 10 },
    { x: 0, y: 5 },
  ];
  assert.equal(polygonArea(clipPolygonToRect(diamond, rect(0, 0, 5, 10))), 25);
  assert.equal(polygonArea(clipPolygonToRect(diamond, rect(-20, -20, 20, 20))), 50);
  assert.deepEqual(clipPolygonToRect(glyph, rect(20, 20, 30, 30)), []);
  // An edge shared with the box is inside: the clip is the glyph's edge line.
  assert.equal(polygonArea(clipPolygonToRect(glyph, rect(10, 0, 20, 10))), 0);
  assert.deepEqual(quadBounds(diamond), rect(0, 0, 10, 10));
});

test("a glyph counts as covered from 30 per cent of its area or a centroid within 0.01 of a box", () => {
  const glyph = square(0, 0, 10);
  const cases: [string, PdfRect[], number, boolean][] = [
    ["25 per cent, centroid outside", [rect(-5, -5, 2.5, 15)], 0.25, false],
    ["30 per cent, centroid outside", [rect(-5, -5, 3, 15)], 0.3, true],
    ["two boxes of 20 per cent each count one at a time", [rect(-5, -5, 2, 15), rect(8, -5, 15, 15)], 0.2, false],
    ["a sliver whose edge lies 0.01 from the centroid", [rect(4.98, -5, 4.99, 15)], 0.001, true],
    ["a sliver 0.02 from the centroid", [rect(4.97, -5, 4.98, 15)], 0.001, false],
    ["wholly inside", [rect(-1, -1, 11, 11)], 1, true],
    ["touching an edge only", [rect(10, 0, 20, 10)], 0, false],
  ];
  for (const [name, rects, coverage, redacted] of cases) {
    assert.ok(Math.abs(quadCoverage(glyph, rects) - coverage) < 1e-9, `${name}: ${quadCoverage(glyph, rects)}`);
    assert.equal(isGlyphRedacted(glyph, rects), redacted, name);
    assert.equal(quadIntersectsRects(glyph, rects), coverage > 0, name);
  }
});

test("the rule holds for a turned glyph: coverage is measured on its own shape, not its bounds", () => {
  const turned = transformRectToQuad([0.707107, 0.707107, -0.707107, 0.707107, 50, 50], 0, 0, 10, 10);
  const bounds = quadBounds(turned);
  // The corner triangle of the bounding box beside the glyph holds none of it.
  const corner = rect(bounds.left, bounds.bottom, bounds.left + 3, bounds.bottom + 3);
  assert.equal(quadCoverage(turned, [corner]), 0);
  const leftHalf = rect(bounds.left - 1, bounds.bottom - 1, (bounds.left + bounds.right) / 2, bounds.top + 1);
  assert.ok(Math.abs(quadCoverage(turned, [leftHalf]) - 0.5) < 1e-6);
});

test("a glyph without area counts when its centroid lies within 0.75 of a box", () => {
  const flat: Quad = [
    { x: 5, y: 5 },
    { x: 5, y: 5 },
    { x: 5, y: 5 },
    { x: 5, y: 5 },
  ];
  assert.equal(quadCoverage(flat, [rect(5.7, 0, 10, 10)]), 1);
  assert.equal(isGlyphRedacted(flat, [rect(5.7, 0, 10, 10)]), true);
  assert.equal(quadCoverage(flat, [rect(5.8, 0, 10, 10)]), 0);
  assert.equal(isGlyphRedacted(flat, [rect(5.8, 0, 10, 10)]), false);
});
