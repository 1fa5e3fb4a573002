import assert from "node:assert/strict";
import { test } from "node:test";
import { quadBounds } from "../../../src/zez-aduz/redaction/coverage";
import { planGlyphGeometryRedaction } from "../../../src/zez-aduz/redaction/glyph-plan";
import { analysedPage, rect } from "./analysis-fixtures";

test("a box over the second of two show operations rewrites only it, as a TJ of nothing but a gap", async () => {
  const { streamPlans, analysis } = await analysedPage("BT /F1 20 Tf 100 100 Td (Hel) Tj (lo) Tj ET");
  assert.deepEqual(
    analysis.showOperations.map((show) => show.text),
    ["Hel", "lo"],
  );
  const lo = quadBounds(analysis.showOperations[1].glyphs![0].quad);
  assert.equal(
    planGlyphGeometryRedaction(streamPlans, analysis.showOperations, [rect(lo.left, 95, 200, 130)]),
    undefined,
  );
  // l 222 and o 556 in Helvetica.
  assert.deepEqual([...streamPlans[0].operationReplacements], [[4, "[-778] TJ"]]);
  assert.equal(analysis.glyphGeometryGap, undefined);
});

test("a box over whitespace only leaves the operation alone", async () => {
  const { streamPlans, analysis } = await analysedPage("BT /F1 20 Tf 100 100 Td (a   b) Tj ET");
  const space = quadBounds(analysis.showOperations[0].glyphs![2].quad);
  planGlyphGeometryRedaction(streamPlans, analysis.showOperations, [rect(space.left + 1, 95, space.right - 1, 130)]);
  assert.equal(streamPlans[0].operationReplacements.size, 0);
});
