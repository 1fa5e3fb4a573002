import assert from "node:assert/strict";
import { test } from "node:test";
import { quadBounds } from "../../../src/zez-aduz/redaction/coverage";
import { planGlyphGeometryRedaction } from "../../../src/zez-aduz/redaction/glyph-plan";
import { analysedPage, type FormSpec, rect } from "./analysis-fixtures";

test("a form drawn twice gets a plan per drawing, and only the boxed drawing is rewritten", async () => {
  const { streamPlans, analysis } = await analysedPage("q 1 0 0 1 0 300 cm /Fm Do Q q 1 0 0 1 0 100 cm /Fm Do Q", {
    Fm: { content: "BT /F1 12 Tf 50 0 Td (Secret) Tj ET", matrix: [1, 0, 0, 1, 10, 0] },
  });
  assert.equal(streamPlans.length, 3);
  assert.deepEqual(
    streamPlans.slice(1).map((plan) => plan.entry.parentDoInvocation?.operationIndex),
    [2, 6],
  );
  const lows = analysis.showOperations.map((show) => quadBounds(show.glyphs![0].quad));
  assert.deepEqual(
    lows.map((bounds) => [bounds.left, Math.round(bounds.bottom)]),
    [
      [60, 298],
      [60, 98],
    ],
  );
  planGlyphGeometryRedaction(streamPlans, analysis.showOperations, [rect(0, 90, 500, 120)]);
  assert.equal(streamPlans[1].operationReplacements.size, 0);
  assert.equal(streamPlans[2].operationReplacements.size, 1);
});

test("forms are followed 8 deep; one deeper sets a gap naming it, and a cycle is read once", async () => {
  const chain = (length: number): Record<string, FormSpec> =>
    Object.fromEntries(
      Array.from({ length }, (_, index) => [
        `F${index + 1}`,
        {
          content: `(x${index + 1}) Tj ${index + 1 < length ? `/F${index + 2} Do` : ""}`,
          draws: index + 1 < length ? [`F${index + 2}`] : [],
        },
      ]),
    );
  const eight = await analysedPage("BT /F1 9 Tf /F1 Do ET", chain(8));
  assert.equal(eight.analysis.transformGap, undefined);
  assert.equal(eight.analysis.showOperations.length, 8);
  const nine = await analysedPage("BT /F1 9 Tf /F1 Do ET", chain(9));
  assert.match(nine.analysis.transformGap ?? "", /^XObject \/F9 /u);
  assert.equal(nine.analysis.showOperations.length, 8);
  const cyclic = await analysedPage("BT /F1 9 Tf /A Do ET", {
    A: { content: "(a) Tj /B Do", draws: ["B"] },
    B: { content: "(b) Tj /A Do", draws: ["A"] },
  });
  assert.deepEqual(
    cyclic.analysis.showOperations.map((show) => show.text),
    ["a", "b"],
  );
  assert.equal(cyclic.analysis.transformGap, undefined);
});

test("an XObject that cannot be placed sets the transform gap with its sentence", async () => {
  const cases: [string, string][] = [
    ["/Nowhere Do", "XObject /Nowhere could not be resolved from its resources."],
    ["Do", "Encountered a Do operator without a resolvable XObject name."],
    ["1 0 0 cm", "Encountered a malformed cm operator."],
  ];
  for (const [content, sentence] of cases) {
    const { analysis } = await analysedPage(`BT /F1 9 Tf 5 5 Td (ok) Tj ET ${content}`);
    assert.equal(analysis.transformGap, sentence, content);
  }
  const missingInForm = await analysedPage("/Fm Do", { Fm: { content: "/Gone Do" } });
  assert.equal(missingInForm.analysis.transformGap, "XObject /Gone could not be resolved from its resources.");
  const malformed = await analysedPage("BT 1 0 0 cm ET");
  assert.equal(malformed.analysis.glyphGeometryGap, "could not interpret cm operands");
});

test("images are recorded with their placement: draws with the CTM, inline images as the unit square", async () => {
  const { analysis } = await analysedPage(
    "q 50 0 0 40 10 20 cm /Im1 Do Q q 30 0 0 30 100 100 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q",
  );
  assert.deepEqual(
    analysis.imageDraws.map(({ name, ctm, operationIndex }) => ({ name, ctm, operationIndex })),
    [{ name: "Im1", ctm: [50, 0, 0, 40, 10, 20], operationIndex: 2 }],
  );
  assert.equal(analysis.inlineImages.length, 1);
  assert.deepEqual(analysis.inlineImages[0].operationIndexes, [6, 7, 8]);
  assert.deepEqual(quadBounds(analysis.inlineImages[0].quad), rect(100, 100, 130, 130));
});

test("text in a font without metrics leaves a glyph gap and an estimate from the line the quote moved to", async () => {
  const { analysis } = await analysedPage("BT /F2 10 Tf 20 TL 100 200 Td <00410042> Tj (next) ' ET BT (none) Tj ET");
  assert.equal(analysis.glyphGeometryGap, 'font metrics unavailable for text "\u0000A\u0000B"');
  const [first, quoted, unset] = analysis.showOperations;
  assert.ok(first.approxQuad && !first.glyphs);
  assert.deepEqual(quadBounds(first.approxQuad), rect(100, 197, 140, 211));
  // The quote moves down 20 first; its estimate starts at the new line.
  assert.deepEqual(quadBounds(quoted.approxQuad!), rect(100, 177, 140, 191));
  assert.ok(unset.approxQuad, "a show before any Tf has no glyphs");
});

test("text without metrics is estimated in ems of its font matrix, from where the operation starts", async () => {
  const { analysis } = await analysedPage("BT /F3 10 Tf 50 100 Td (ab) Tj 300 0 Td (a) Tj ET");
  const [first, second] = analysis.showOperations.map((show) => quadBounds(show.approxQuad!));
  // Each byte a 10 pt size times the ten-fold matrix: 100 pt; the height runs -0.3 to 1.1 of that.
  assert.deepEqual([first.left, first.right, first.bottom, first.top], [50, 250, 70, 210]);
  assert.deepEqual([second.left, second.right], [350, 450]);
});
