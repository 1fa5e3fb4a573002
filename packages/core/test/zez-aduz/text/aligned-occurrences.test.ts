import assert from "node:assert/strict";
import { test } from "node:test";
import { collectAlignedOccurrences, explainUnlocatedOccurrences } from "../../../src/zez-aduz/text/aligned-occurrences";
import { alignPageText, type AlignedTextGroup, type PageAlignment } from "../../../src/zez-aduz/text/page-alignment";
import type { TextRewriteMatch } from "../../../src/zez-aduz/text/page-text";
import { collectPageTextOperations, createTextCollectionCache } from "../../../src/zez-aduz/text/page-text-operations";
import { collectSourceTextItems } from "../../../src/zez-aduz/text/source-text-items";
import { buildTextPdf, loadFixture, openInNode, pdftotextPage, textLine } from "./text-fixtures";

const match = (text: string, options: Partial<TextRewriteMatch> = {}): TextRewriteMatch => ({
  text,
  replacement: "",
  ...options,
});

async function alignedPages(bytes: Uint8Array, matches: TextRewriteMatch[]): Promise<PageAlignment[]> {
  const items = await collectSourceTextItems(bytes, openInNode);
  const pdfDoc = await loadFixture(bytes);
  const cache = createTextCollectionCache();
  return pdfDoc.getPages().flatMap((page, index) => {
    const outcome = alignPageText(index + 1, items, collectPageTextOperations(page, index + 1, { cache }), matches);
    assert.equal(outcome.reason, undefined);
    return outcome.alignment ? [outcome.alignment] : [];
  });
}

/** The source of the show operation a span starts in. */
function sourceOf(alignment: PageAlignment, groupIndex: number): string {
  const [show] = alignment.groups[groupIndex].showOperations;
  const plan = alignment.streamPlans[show.streamPlanIndex];
  const operation = plan.operations[show.operationIndex];
  return plan.decodedSource.slice(operation.start, operation.end);
}

test("the second occurrence is counted across pages in page order, letter case ignored", async () => {
  const bytes = await buildTextPdf([
    { contents: textLine(72, 700, "Sum of all items") + textLine(72, 680, "Grand TOTAL") },
    { contents: textLine(72, 700, "Subtotal") + textLine(72, 680, "Total due now") },
  ]);
  const matches = [match("Total", { occurrence: 2 }), match("items")];
  const pages = await alignedPages(bytes, matches);
  const { occurrences, unlocated } = collectAlignedOccurrences([...pages].reverse(), matches);
  assert.deepEqual(unlocated, []);
  assert.deepEqual(
    occurrences.map(({ queryIndex, occurrence, pageNumber, spans }) => [queryIndex, occurrence, pageNumber, spans]),
    [
      [1, 1, 1, [{ groupIndex: 0, localStart: 11, localEnd: 16 }]],
      [0, 2, 2, [{ groupIndex: 0, localStart: 3, localEnd: 8 }]],
    ],
  );
  const page2 = pages.find((page) => page.pageNumber === 2);
  assert.ok(page2);
  assert.equal(sourceOf(page2, 0), "(Subtotal) Tj");
  assert.deepEqual(explainUnlocatedOccurrences(matches, { occurrences, unlocated }), []);
  const tooFar = [match("total", { occurrence: 5 })];
  assert.deepEqual(explainUnlocatedOccurrences(tooFar, collectAlignedOccurrences(pages, tooFar)), [
    'Match "total" occurrence 5 could not be located in text zez-aduz can rewrite; nothing was changed.',
  ]);
});

test("a form drawn on three pages is found once per page, in the form's own stream plan", async () => {
  const forms = { Stamp: { content: "BT /F1 14 Tf 400 40 Td (Confidential) Tj ET" } };
  const body = (text: string) =>
    `BT /F1 12 Tf 72 700 Td [(${text.slice(0, 2)}) 60 (${text.slice(2)})] TJ ET\n` + "q /Stamp Do Q\n";
  const bytes = await buildTextPdf(
    [{ contents: body("One") }, { contents: body("Two") }, { contents: body("Three") }],
    forms,
  );
  const matches = [match("confidential", { occurrence: 2 })];
  const pages = await alignedPages(bytes, matches);
  const { occurrences } = collectAlignedOccurrences(pages, matches);
  assert.equal(occurrences.length, 1);
  const [found] = occurrences;
  assert.equal(found.pageNumber, 2);
  const alignment = pages[1];
  const group = alignment.groups[found.spans[0].groupIndex];
  const plan = alignment.streamPlans[group.showOperations[0].streamPlanIndex];
  assert.equal(plan.entry.formUseKey !== undefined && plan.entry.parentDoInvocation?.name, "Stamp");
  assert.equal(sourceOf(alignment, found.spans[0].groupIndex), "(Confidential) Tj");
  const key = plan.entry.formUseKey;
  assert.deepEqual(
    pages.map((page) => page.formUseCounts.get(key ?? "")),
    [1, 1, 1],
  );
  // Each page's aligned text, kerned body and form alike, reads as pdftotext reads the page.
  pages.forEach((page, index) => assert.equal(page.pageText, pdftotextPage(bytes, index + 1)));
});

function handBuiltAlignment(groups: { text: string; unverified?: boolean }[]): PageAlignment {
  let text = "";
  const built = groups.map((group, index) => {
    if (index > 0) text += " ";
    const start = text.length;
    text += group.text;
    return {
      page: 1,
      showOperations: [],
      textItemIndexes: [index],
      text: group.text,
      unverifiedText: group.unverified === true,
      start,
      end: text.length,
      x: 0,
      width: 10,
      endX: 10,
      y: 0,
      endY: 0,
      fontSize: 12,
      directionX: 1,
      directionY: 0,
      measurementProfile: { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 },
    } satisfies AlignedTextGroup;
  });
  return { pageNumber: 1, streamPlans: [], groups: built, pageText: text, formUseCounts: new Map() };
}

test("text that could not be verified is deleted only as one whole group; other hits are refused, not dropped", () => {
  const alignment = handBuiltAlignment([{ text: "Item" }, { text: "•", unverified: true }, { text: "Item •" }]);
  const cases: { matches: TextRewriteMatch[]; kept: [number, number][]; refused: string[] }[] = [
    {
      matches: [match("•")],
      kept: [
        [0, 1],
        [0, 2],
      ],
      refused: [],
    },
    {
      matches: [match("•", { replacement: "-" })],
      kept: [[0, 2]],
      refused: ['Match "•" occurrence 1 could not be located in text zez-aduz can rewrite; nothing was changed.'],
    },
    {
      matches: [match("Item •", { occurrence: 1 })],
      kept: [],
      refused: [
        'Match "Item •" occurrence 1 could not be' + " located in text zez-aduz can rewrite; nothing was changed.",
      ],
    },
    { matches: [match("item", { occurrence: 2 })], kept: [[0, 2]], refused: [] },
  ];
  for (const { matches, kept, refused } of cases) {
    const collected = collectAlignedOccurrences([alignment], matches);
    assert.deepEqual(
      collected.occurrences.map((found) => [found.queryIndex, found.occurrence]),
      kept,
    );
    assert.deepEqual(explainUnlocatedOccurrences(matches, collected), refused, matches[0].text);
  }
});

test("spans cut an occurrence at group borders and leave out the synthetic space between groups", () => {
  const alignment = handBuiltAlignment([{ text: "New" }, { text: "York" }]);
  const { occurrences } = collectAlignedOccurrences([alignment], [match("w Yo")]);
  assert.deepEqual(occurrences[0].spans, [
    { groupIndex: 0, localStart: 2, localEnd: 3 },
    { groupIndex: 1, localStart: 0, localEnd: 2 },
  ]);
  assert.deepEqual(collectAlignedOccurrences([alignment], [match(" ")]).occurrences[0].spans, []);
});
