import assert from "node:assert/strict";
import { test } from "node:test";
import {
  alignPageText,
  explainUnsafeResyncedAlignment,
  resolveTextSpanGeometry,
  verifyPageOccurrenceCounts,
} from "../../../src/zez-aduz/text/page-alignment";
import { collectAlignedOccurrences } from "../../../src/zez-aduz/text/aligned-occurrences";
import {
  buildPageTextFromSourceItems,
  countTextOccurrences,
  type SourceTextItem,
  type TextRewriteMatch,
} from "../../../src/zez-aduz/text/page-text";
import { collectPageTextOperations, type PageTextOperations } from "../../../src/zez-aduz/text/page-text-operations";
import { collectSourceTextItems } from "../../../src/zez-aduz/text/source-text-items";
import { buildTextPdf, identityHLinesPdf, loadFixture, openInNode } from "./text-fixtures";

const deleting = (text: string, occurrence?: number): TextRewriteMatch => ({
  text,
  replacement: "",
  ...(occurrence === undefined ? {} : { occurrence }),
});

async function alignDocument(bytes: Uint8Array, matches: TextRewriteMatch[]) {
  const items = await collectSourceTextItems(bytes, openInNode);
  const pdfDoc = await loadFixture(bytes);
  return pdfDoc
    .getPages()
    .map((page, index) => alignPageText(index + 1, items, collectPageTextOperations(page, index + 1), matches));
}

/** A walk of plain show operations (no streams behind them), for pages built by hand. */
function walkOf(...texts: string[]): PageTextOperations {
  return {
    streamPlans: [],
    formUseCounts: new Map(),
    warnings: [],
    showOperations: texts.map((text, operationIndex) => ({
      streamPlanIndex: 0,
      operationIndex,
      text,
      operator: "Tj",
      horizontalScale: 100,
      charSpacing: 0,
      wordSpacing: 0,
      fontSize: 12,
    })),
  };
}

/** Items one per line, 20 points apart, placed in a document text with one space between them. */
function linesOf(...texts: string[]): SourceTextItem[] {
  let offset = 0;
  return texts.map((text, index) => {
    const item: SourceTextItem = {
      page: 1,
      text,
      start: offset,
      end: offset + text.length,
      x: 72,
      y: 700 - 20 * index,
      width: 6 * text.length,
      fontSize: 12,
      directionX: 1,
      directionY: 0,
      endX: 72 + 6 * text.length,
      endY: 700 - 20 * index,
    };
    offset = item.end + 1;
    return item;
  });
}

test("a real page aligns into groups with their items, geometry and page text", async () => {
  const bytes = await buildTextPdf([
    {
      contents:
        "BT /F1 12 Tf 72 700 Td (Hel) Tj (lo W) Tj (orld) Tj ET\n" +
        "q 0.5 Tc 80 Tz BT /F1 10 Tf 72 650 Td (Total due) Tj ET Q\n",
    },
  ]);
  const [outcome] = await alignDocument(bytes, [deleting("due")]);
  assert.equal(outcome.reason, undefined);
  const alignment = outcome.alignment;
  assert.ok(alignment);
  assert.equal(alignment.pageText, "Hello World Total due");
  const [hello, total] = alignment.groups;
  assert.deepEqual([hello.showOperations.length, hello.start, hello.end], [3, 0, 11]);
  assert.deepEqual(
    [total.text, total.start, total.end, total.x, total.y, total.fontSize],
    ["Total due", 12, 21, 72, 650, 10],
  );
  assert.deepEqual(total.measurementProfile, { horizontalScale: 80, charSpacing: 0.5, wordSpacing: 0, calibration: 1 });
  // Width from the first item's start to the last item's end, along the line.
  assert.ok(total.width > 20 && Math.abs(total.x + total.width - total.endX) < 1e-6);
  const half = resolveTextSpanGeometry(total, 0, 4);
  assert.ok(Math.abs(half.endX - (total.x + (total.width * 4) / 9)) < 1e-9);
});

test("a TJ gap that pdf.js reads as a space stands in the aligned text as whitespace no code draws", async () => {
  const bytes = await buildTextPdf([{ contents: "BT /F1 12 Tf 72 700 Td [(To) 80 (tal) -700 (due)] TJ ET" }]);
  const [outcome] = await alignDocument(bytes, [deleting("Total due")]);
  assert.equal(outcome.reason, undefined);
  const alignment = outcome.alignment;
  assert.ok(alignment);
  assert.equal(alignment.pageText, "Total due");
  const [group] = alignment.groups;
  assert.deepEqual(
    [group.text, group.start, group.end, group.inferredWhitespace],
    ["Totaldue", 0, 9, [{ offset: 5, character: " " }]],
  );
  // The occurrence is expressed in the group's own text, the space in no code.
  const { occurrences } = collectAlignedOccurrences([alignment], [deleting("al du")]);
  assert.deepEqual(occurrences[0].spans, [{ groupIndex: 0, localStart: 3, localEnd: 7 }]);
  const items = await collectSourceTextItems(bytes, openInNode);
  assert.equal(verifyPageOccurrenceCounts(alignment, items, [deleting("Total due"), deleting("TOTAL")]), undefined);
});

test("a space the show text draws but the items lack makes the counts disagree, so the page is refused", () => {
  const refused = alignPageText(1, linesOf("Totaldue"), walkOf("Total due"), [deleting("Total due")]);
  assert.deepEqual(refused, {
    reason:
      'Page 1 is unsupported: requested text "Total due" appears 0 time(s) in the' +
      " page text but 1 time(s) in the aligned text.",
  });
});

// The page counts occurrences in its items' text; the engine in the aligned
// text: for every layout the two counts must agree.
test("the page's and the engine's occurrence counts agree across gaps, moves and real spaces", async () => {
  const layouts = [
    "[(The) -250 (quick) -250 (brown) -250 (fox)] TJ",
    "[(The) -250 (quick) 15 (brown) -250 (fox)] TJ",
    "(The quick) Tj 60 0 Td (brown fox) Tj",
    "(The) Tj 30 0 Td (quick) Tj 30 0 Td (brown) Tj 40 0 Td (fox) Tj",
    "[(The quick brown fox)] TJ",
    "(The) Tj 0 -20 Td (quick brown) Tj 0 -20 Td (fox) Tj",
    "[(The) -3000 (quick) -250 ( brown) -250 (fox)] TJ",
  ];
  const queries = ["quick brown", "The quick", "brown fox", "quickbrown", "e q", "k b", " ", "The quick brown fox"];
  for (const layout of layouts) {
    const bytes = await buildTextPdf([{ contents: `BT /F1 12 Tf 72 700 Td ${layout} ET` }]);
    const items = await collectSourceTextItems(bytes, openInNode);
    const pageText = buildPageTextFromSourceItems(items);
    const matches = queries.map((text) => deleting(text));
    const [outcome] = await alignDocument(bytes, matches);
    assert.equal(outcome.reason, undefined, layout);
    assert.ok(outcome.alignment, layout);
    const { occurrences } = collectAlignedOccurrences([outcome.alignment], matches);
    queries.forEach((text, queryIndex) => {
      const engine = occurrences.filter((entry) => entry.queryIndex === queryIndex).length;
      assert.equal(engine, countTextOccurrences(pageText, deleting(text)), `${layout}: "${text}"`);
    });
  }
});

test("pages without requested text need no alignment when theirs fails or skips; with it they get the reason", () => {
  // The failure is at the end, where no restart point exists.
  const items = linesOf("Quarterly report", "Revenue grew");
  const failing = walkOf("Quarterly report", "Revenue grow");
  assert.deepEqual(alignPageText(1, items, failing, [deleting("absent")]), {});
  assert.deepEqual(alignPageText(1, items, failing, [deleting("report")]), {
    reason:
      'Page 1 is unsupported: zez-aduz text rewrite could not align text near show op 2 ("Revenue grow")' +
      ' and text item 2 ("Revenue grew").',
  });
  assert.deepEqual(alignPageText(1, [], walkOf(), [deleting("x")]), {});
});

test("a harmless resynchronisation is a warning; one that touches requested text is the reason", () => {
  const items = linesOf("Quarterly report", "Revenue grew", "Costs fell", "Page 3");
  const walk = walkOf("Page", "3", "Quarterly report", "Revenue grew", "Costs fell");
  const harmless = alignPageText(1, items, walk, [deleting("revenue")]);
  assert.equal(harmless.reason, undefined);
  assert.equal(harmless.alignment?.pageText, "Quarterly report Revenue grew Costs fell");
  assert.equal(
    harmless.warning,
    "Page 1: zez-aduz text rewrite skipped 2 show operation(s) and 1 text item(s) that" +
      " could not be aligned and contain no requested text.",
  );
  const touching = alignPageText(1, items, walk, [deleting("page 3")]);
  assert.equal(
    touching.reason,
    "Page 1 is unsupported: zez-aduz text rewrite could not align text near show op 1" +
      ' ("Page") and text item 1 ("Quarterly report"). (requested text "page 3" is inside text that could not' +
      ' be aligned ("Page 3").)',
  );
});

test("unsafe resynchronisation is explained by skipped items, skipped show runs, then differing counts", () => {
  const items = linesOf("Alpha", "Beta", "Gamma");
  const shows = [{ text: "Del" }, { text: "ta" }, { text: "Alpha" }];
  const explain = (matches: TextRewriteMatch[], alignedText = "Alpha Beta Gamma") =>
    explainUnsafeResyncedAlignment(items, shows, [1], [0, 1], alignedText, matches);
  assert.equal(explain([deleting("eta")]), 'requested text "eta" is inside text that could not be aligned ("Beta").');
  assert.equal(
    explain([deleting("DELTA")]),
    'requested text "DELTA" is drawn by show operations that could not be' + " aligned.",
  );
  assert.equal(explain([{ ...deleting("DELTA"), caseSensitive: true }]), undefined);
  assert.equal(
    explain([deleting("Gamma")], "Alpha Gamma Gamma"),
    'requested text "Gamma" appears 1 time(s) in the' + " page text but 2 time(s) in the aligned text.",
  );
  assert.equal(explain([deleting("Alpha")]), undefined);
  // Show operations that are skipped apart from each other are not joined.
  assert.equal(explainUnsafeResyncedAlignment(items, shows, [], [0, 2], "", [deleting("delalpha")]), undefined);
});

test("a Hebrew line drawn in visual order in an Identity-H font aligns with the logical pdf.js item", async () => {
  const logical = "שלום העולם 2026";
  const bytes = await identityHLinesPdf(["2026 םלועה םולש", "Plain 42"]);
  const [outcome] = await alignDocument(bytes, [deleting("העולם")]);
  assert.equal(outcome.reason, undefined);
  const alignment = outcome.alignment;
  assert.ok(alignment);
  // pdf.js reads the line in logical order; the group's text is the same, number kept.
  const items = await collectSourceTextItems(bytes, openInNode);
  assert.ok(items.some((item) => item.text === logical));
  const hebrew = alignment.groups.find((group) => group.text === logical);
  assert.ok(hebrew, alignment.groups.map((group) => group.text).join(" | "));
  assert.equal(hebrew.showOperations[0].fontCodec?.rtlLogicalOrder, true);
  assert.ok(alignment.groups.some((group) => group.text === "Plain 42"));
});
