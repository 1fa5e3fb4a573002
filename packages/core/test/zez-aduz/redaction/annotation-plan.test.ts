import assert from "node:assert/strict";
import { test } from "node:test";
import { readAnnotationRect, rectsOverlap } from "../../../src/zez-aduz/redaction/annotation-plan";
import { PDFDocument, type PDFDict } from "../../../src/zez-aduz/streams/pdf-library";

const pdfDoc = await PDFDocument.create();
const annotation = (rect: unknown): PDFDict =>
  pdfDoc.context.obj({ Type: "Annot", Rect: rect } as never) as unknown as PDFDict;

test("a /Rect is two corners in any order; anything but four numbers is no rectangle", () => {
  const expected = { left: 10, bottom: 20, right: 30, top: 50 };
  for (const corners of [
    [10, 20, 30, 50],
    [30, 50, 10, 20],
    [10, 50, 30, 20],
    [30, 20, 10, 50],
  ]) {
    assert.deepEqual(readAnnotationRect(annotation(corners)), expected, String(corners));
  }
  for (const bad of [[10, 20, 30], [10, 20, 30, "x"], "rect"])
    assert.equal(readAnnotationRect(annotation(bad)), undefined);
});

test("rectangles overlap only with a shared area, not along an edge", () => {
  const base = { left: 0, bottom: 0, right: 10, top: 10 };
  const cases: [number[], boolean][] = [
    [[5, 5, 15, 15], true],
    [[10, 0, 20, 10], false],
    [[0, 10, 10, 20], false],
    [[2, 2, 3, 3], true],
    [[-5, -5, 0.001, 0.001], true],
    [[11, 11, 12, 12], false],
  ];
  for (const [[left, bottom, right, top], overlap] of cases) {
    assert.equal(rectsOverlap(base, { left, bottom, right, top }), overlap, String([left, bottom, right, top]));
  }
});
