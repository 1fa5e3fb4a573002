import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { loadPdfDocument } from "../../../src/zez-aduz/document/pdf-document";
import { motifPromotionFindsNothing, rasterizationLeavesTarget } from "../../../src/zez-aduz/optimize/content-prescan";
import { collectPageContentStreamRefs } from "../../../src/zez-aduz/optimize/content-stream-refs";
import { analyzeLoadedDocument } from "../../../src/zez-aduz/optimize/parser";
import { promoteRepeatedPathChunksToForms } from "../../../src/zez-aduz/optimize/path-motifs";
import { DecodedStreamCache } from "../../../src/zez-aduz/streams/decoded-stream-cache";
import { filledShape, giantDrawing, LEGEND, type PageSpec, repeatedShapes, vectorPagesPdf } from "./vector-fixtures";

const TEXT_PAGE = "BT /F1 12 Tf 72 720 Td (A page of text, no shapes) Tj ET\n0 0 m";

/** The document of `specs` after the support analysis, with the cache it filled. */
async function analysed(specs: PageSpec[]) {
  const bytes = await vectorPagesPdf(specs);
  const pdfDoc = await loadPdfDocument(bytes, { updateMetadata: false });
  const decodedStreams = new DecodedStreamCache();
  analyzeLoadedDocument(pdfDoc, bytes, decodedStreams);
  return { pdfDoc, decodedStreams };
}

describe("the motif look", () => {
  // Each case is checked against the step itself: when the look says
  // nothing can be promoted, the step must promote nothing.
  const cases: [string, PageSpec[], boolean][] = [
    ["text pages", [{ content: TEXT_PAGE }, { content: TEXT_PAGE }], true],
    ["99 shapes", [{ content: repeatedShapes(99, 4) }], true],
    ["100 shapes on one page", [{ content: repeatedShapes(100, 4) }], false],
    ["50 shapes on each of two pages", [{ content: repeatedShapes(50, 4) }, { content: repeatedShapes(50, 4) }], false],
    [
      "two 70,000-character shapes in one stream",
      [{ content: `${filledShape(200, 300, 1400)}\n${filledShape(400, 300, 1400)}\n` }],
      false,
    ],
    ["150 stroked shapes", [{ content: repeatedShapes(150, 4).replace(/ f$/gm, " S") }], true],
    // A path left open at the end of a stream is a shape too: one per page.
    [
      "an open shape ending each of 100 pages",
      Array.from({ length: 100 }, () => ({ content: filledShape(40, 60, 4, "") })),
      false,
    ],
  ];
  for (const [name, specs, findsNothing] of cases) {
    test(`${name}: ${findsNothing ? "nothing to promote" : "left to the step"}`, async () => {
      const { pdfDoc, decodedStreams } = await analysed(specs);
      assert.equal(motifPromotionFindsNothing(pdfDoc, decodedStreams), findsNothing);
      const promoted = promoteRepeatedPathChunksToForms(pdfDoc, "high").promotedFormCount;
      if (findsNothing) assert.equal(promoted, 0);
      else assert.ok(promoted > 0, "the case is one the step promotes");
    });
  }

  test("a stream the call has no tokens for is left to the step", async () => {
    const bytes = await vectorPagesPdf([{ content: TEXT_PAGE }]);
    const pdfDoc = await loadPdfDocument(bytes, { updateMetadata: false });
    assert.equal(motifPromotionFindsNothing(pdfDoc, new DecodedStreamCache()), false);
  });
});

describe("the rasterisation look", () => {
  test("a short kept stream is passed over; a long one and one not kept are left to the step", async () => {
    const { pdfDoc, decodedStreams } = await analysed([
      { content: TEXT_PAGE },
      { content: `${giantDrawing(820_000, 45_000)}\n${LEGEND}\n` },
    ]);
    const [short, long] = collectPageContentStreamRefs(pdfDoc);
    assert.equal(rasterizationLeavesTarget(pdfDoc, short, decodedStreams), true);
    assert.equal(rasterizationLeavesTarget(pdfDoc, long, decodedStreams), false);
    assert.equal(rasterizationLeavesTarget(pdfDoc, short, new DecodedStreamCache()), false);
  });
});
