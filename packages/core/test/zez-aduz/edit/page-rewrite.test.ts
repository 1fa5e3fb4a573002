import assert from "node:assert/strict";
import { test } from "node:test";
import { planOccurrenceMutations } from "../../../src/zez-aduz/edit/occurrence-plan";
import { collectAlignedOccurrences } from "../../../src/zez-aduz/text/aligned-occurrences";
import { assertQpdfCheckPasses } from "../support";
import { buildTextPdf, identityHLinesPdf, pdftotextPage } from "../text/text-fixtures";
import {
  type BoxedWord,
  helveticaWidth,
  inflatedStreams,
  measureInHelvetica,
  pdftotextWords,
  rewriteDocument,
} from "./edit-fixtures";

const POSITION_TOLERANCE = 0.05;

function wordsExcept(words: BoxedWord[], removed: string): BoxedWord[] {
  return words.filter((word) => word.text !== removed);
}

/** Words in page order, top to bottom and left to right, whatever order the extractor read them in. */
function inPageOrder(words: BoxedWord[]): BoxedWord[] {
  return [...words].sort((left, right) => Math.round(left.yMin - right.yMin) || left.xMin - right.xMin);
}

function assertSamePlaces(actualWords: BoxedWord[], expectedWords: BoxedWord[], shift = 0): void {
  const actual = inPageOrder(actualWords);
  const expected = inPageOrder(expectedWords);
  assert.deepEqual(
    actual.map((word) => word.text),
    expected.map((word) => word.text),
  );
  actual.forEach((word, index) => {
    const want = expected[index];
    assert.ok(
      Math.abs(word.xMin - want.xMin - shift) <= POSITION_TOLERANCE &&
        Math.abs(word.yMin - want.yMin) <= POSITION_TOLERANCE,
      `${word.text} at ${word.xMin},${word.yMin}; expected ${want.xMin + shift},${want.yMin}`,
    );
  });
}

const TYPESET_PAGE = [
  // A kerned, typeset line: word spaces are TJ numbers, not space glyphs.
  "BT /F1 12 Tf 72 700 Td [(The) -250 (qu) 15 (ick) -250 (brown) -250 (fox)] TJ 150 0 Td (jumps over) Tj ET",
  // A table row on one baseline: three text objects, each column placed on its own.
  "BT /F1 10 Tf 72 650 Td (Item) Tj ET BT /F1 10 Tf 160 650 Td (Amount due) Tj ET BT /F1 10 Tf 260 650 Td (Total) Tj ET",
  "BT /F1 12 Tf 72 620 Td 0.5 Tc 1.5 Tw (second line with spaces) Tj 0 -20 Td (third line) Tj ET",
  // Lines that move down with the quote operators, the second setting its own spacing.
  "BT /F1 12 Tf 16 TL 72 560 Td (quoted start) Tj (next quoted line) ' 2 0.25 (spaced quoted line) \" (after) ' ET",
].join("\n");

test("a deleted word is gone from the text and every stream, and every other word keeps its place", async () => {
  const bytes = await buildTextPdf([{ contents: TYPESET_PAGE }]);
  const before = pdftotextWords(bytes);
  const cases: [string, string][] = [
    ["quick", "quick"],
    ["due", "due"],
    ["with", "with"],
    ["Item", "Item"],
    ["next", "next"],
    ["spaced", "spaced"],
  ];
  for (const [match, word] of cases) {
    const outcome = await rewriteDocument(bytes, [{ text: match, replacement: "" }]);
    assert.deepEqual(outcome.reasons, [], match);
    assert.ok(!pdftotextPage(outcome.bytes, 1).includes(word), `${word} still extracted`);
    assert.ok(!inflatedStreams(outcome.bytes).includes(`(${word}`), `${word} still in a stream`);
    assertSamePlaces(pdftotextWords(outcome.bytes), wordsExcept(before, word));
    assertQpdfCheckPasses(outcome.bytes);
  }
});

test("deleting several words keeps the TJ numbers of the line, so the words after them do not run together", async () => {
  const bytes = await buildTextPdf([{ contents: TYPESET_PAGE }]);
  const before = pdftotextWords(bytes);
  const outcome = await rewriteDocument(bytes, [
    { text: "brown", replacement: "" },
    { text: "the", replacement: "" },
  ]);
  assert.deepEqual(outcome.reasons, []);
  assertSamePlaces(
    pdftotextWords(outcome.bytes),
    before.filter((word) => !["brown", "The"].includes(word.text)),
  );
  assert.match(inflatedStreams(outcome.bytes), /15 \(ick\) -/u);
});

test("a word deleted from a full TrueType Identity-H font keeps the words after it in place", async () => {
  const bytes = await identityHLinesPdf(["Hello brave new world", "second line"]);
  const before = pdftotextWords(bytes);
  const outcome = await rewriteDocument(bytes, [{ text: "brave", replacement: "" }]);
  assert.deepEqual(outcome.reasons, []);
  assert.equal(pdftotextPage(outcome.bytes, 1), "Hello new world second line");
  assertSamePlaces(pdftotextWords(outcome.bytes), wordsExcept(before, "brave"));
});

test("a deletion in a font without glyph widths is refused with the page, group and reason", async () => {
  const bytes = await buildTextPdf(
    [{ contents: "BT /F2 12 Tf 72 700 Td (keep remove keep) Tj ET" }],
    {},
    (context) => ({
      F2: context.register(
        context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "NoMetrics", Encoding: "WinAnsiEncoding" }),
      ),
    }),
  );
  const outcome = await rewriteDocument(bytes, [{ text: "remove", replacement: "" }]);
  assert.deepEqual(outcome.reasons, [
    "Page 1 group 1 could not be rewritten: zez-aduz text rewrite cannot remove" +
      ' "remove" without moving the rest of the line: its font does not give the width of every deleted glyph.',
  ]);
});

async function plannedDelta(bytes: Uint8Array, text: string, replacement: string): Promise<number> {
  const { alignments } = await rewriteDocument(bytes, []);
  const { occurrences } = collectAlignedOccurrences(alignments, [{ text, replacement }]);
  const [mutation] = planOccurrenceMutations(alignments[0], occurrences[0], replacement, measureInHelvetica);
  return mutation.widthDelta;
}

test("a wider replacement moves the rest of its line by the measured difference and leaves other lines alone", async () => {
  const layouts: [string, Parameters<typeof buildTextPdf>][] = [
    [
      "one stream",
      [[{ contents: "BT /F1 12 Tf 72 700 Td (The cat sat) Tj 100 0 Td (here) Tj 0 -20 Td (below) Tj ET" }]],
    ],
    // The scale comes from an earlier stream of the page, and from the form's parent and its /Matrix.
    [
      "a later stream under a cm",
      [
        [
          {
            contents: [
              "q 2 0 0 2 0 0 cm",
              "BT /F1 6 Tf 36 350 Td (The cat sat) Tj 50 0 Td (here) Tj 0 -10 Td (below) Tj ET Q",
            ],
          },
        ],
      ],
    ],
    [
      "a form under a cm",
      [
        [{ contents: "q 2 0 0 2 0 0 cm /Fm Do Q" }],
        { Fm: { content: "BT /F1 6 Tf 36 350 Td (The cat sat) Tj 50 0 Td (here) Tj 0 -10 Td (below) Tj ET" } },
      ],
    ],
  ];
  for (const [name, args] of layouts) {
    const bytes = await buildTextPdf(...args);
    const before = pdftotextWords(bytes);
    const delta = await plannedDelta(bytes, "cat", "tiger");
    // The planned change is the measured one, within what spreading the group's width by characters allows.
    assert.ok(Math.abs(delta - (helveticaWidth("tiger", 12) - helveticaWidth("cat", 12))) < 2, `${name}: ${delta}`);
    const outcome = await rewriteDocument(bytes, [{ text: "cat", replacement: "tiger" }]);
    assert.deepEqual(outcome.reasons, [], name);
    const after = pdftotextWords(outcome.bytes);
    assert.deepEqual(
      after.map((word) => word.text),
      ["The", "tiger", "sat", "here", "below"],
      name,
    );
    assertSamePlaces([after[4]], [before[4]]);
    assertSamePlaces([after[3]], [before[3]], delta);
    assert.ok(
      Math.abs(after[2].xMin - before[2].xMin - (helveticaWidth("tiger", 12) - helveticaWidth("cat", 12))) <
        POSITION_TOLERANCE,
      name,
    );
  }
});

test("a right-to-left word is deleted where the stream draws it, in visual order, and the rest stays", async () => {
  const logical = "שלום עולם יפה";
  const bytes = await identityHLinesPdf([Array.from(logical).reverse().join(""), "Price 42 now"]);
  const before = pdftotextWords(bytes);
  for (const [match, drawn] of [
    ["עולם", "םלוע"],
    ["42", "42"],
  ]) {
    const outcome = await rewriteDocument(bytes, [{ text: match, replacement: "" }]);
    assert.deepEqual(outcome.reasons, [], match);
    assertSamePlaces(pdftotextWords(outcome.bytes), wordsExcept(before, drawn));
  }
});
