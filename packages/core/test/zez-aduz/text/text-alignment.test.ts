import assert from "node:assert/strict";
import { test } from "node:test";
import { visualToLogicalOrder } from "../../../src/zez-aduz/text/logical-order";
import {
  ALIGNMENT_RESYNC_WINDOW,
  type AlignableShowOperation,
  alignTextShowOperationsToItems,
  tryAlignTextGroup,
} from "../../../src/zez-aduz/text/text-alignment";
// @ts-expect-error: the timing helper is a plain JavaScript module.
import { assertWithinBaseline } from "../../../../../tests/node/support/timing.mjs";

const LOGICAL_ORDER_CODEC = { rtlLogicalOrder: true };

const shows = (...texts: string[]): AlignableShowOperation[] => texts.map((text) => ({ text }));
const items = (...texts: string[]) => texts.map((text) => ({ text }));

test("runs group show operations and items whose texts agree once whitespace is ignored", () => {
  const aligned = alignTextShowOperationsToItems(
    shows("Hel", "lo W", "orld", "Next"),
    items("Hello", "World", "Ne", "xt"),
  );
  assert.ok(aligned.ok);
  assert.deepEqual(
    aligned.groups.map(({ showStart, showEnd, itemStart, itemEnd, text }) => [
      showStart,
      showEnd,
      itemStart,
      itemEnd,
      text,
    ]),
    [
      [0, 3, 0, 2, "Hello World"],
      [3, 4, 2, 4, "Next"],
    ],
  );
  assert.deepEqual([aligned.skippedShowIndexes, aligned.skippedItemIndexes, aligned.resyncReason], [[], [], undefined]);
});

test("one undecodable glyph against one item is accepted unverified; anything longer fails with the sentence", () => {
  const cases: { show: string; item: string; unverified: boolean | undefined }[] = [
    { show: "\uE001", item: "•", unverified: true },
    { show: "x", item: "y", unverified: true },
    { show: " \uFFFD\uFFFD ", item: "→", unverified: true },
    { show: "\uE001\uE002\uE003", item: "•", unverified: undefined },
    { show: "\uE001", item: " ", unverified: undefined },
    { show: "ab", item: "cd", unverified: undefined },
  ];
  for (const { show, item, unverified } of cases) {
    const attempt = tryAlignTextGroup(shows(show), items(item), 0, 0);
    assert.equal(attempt.ok ? attempt.run.unverified : undefined, unverified, JSON.stringify(show));
    if (attempt.ok && attempt.run.unverified) assert.equal(attempt.run.text, item);
  }
  const failed = alignTextShowOperationsToItems(shows("Total", "Sum"), items("Total", "Sun"));
  assert.deepEqual(failed, {
    ok: false,
    reason: 'zez-aduz text rewrite could not align text near show op 2 ("Sum") and text item 2 ("Sun").',
  });
});

test("resynchronisation skips a page number drawn elsewhere and reports what it skipped", () => {
  const body = ["First line", "second line", "third line"];
  const aligned = alignTextShowOperationsToItems(shows("Page", "7", ...body), items(...body, "Page 7"), {
    allowResync: true,
  });
  assert.ok(aligned.ok);
  assert.deepEqual(aligned.skippedShowIndexes, [0, 1]);
  assert.deepEqual(aligned.skippedItemIndexes, [3]);
  assert.equal(
    aligned.resyncReason,
    'zez-aduz text rewrite could not align text near show op 1 ("Page") and text item 1 ("First line").',
  );
  assert.deepEqual(
    aligned.groups.map((group) => group.text),
    body,
  );
  // Without resynchronisation the same page fails with the first failure.
  const strict = alignTextShowOperationsToItems(shows("Page", "7", ...body), items(...body, "Page 7"));
  assert.equal(strict.ok, false);
});

test("resynchronisation looks at most a window ahead and needs a trusted anchor", () => {
  const body = ["Anchor text one", "Anchor text two"];
  const noise = (count: number) => Array.from({ length: count }, (_, index) => `n${index}`);
  const within = alignTextShowOperationsToItems(shows(...noise(ALIGNMENT_RESYNC_WINDOW), ...body), items(...body), {
    allowResync: true,
  });
  assert.ok(within.ok);
  assert.equal(within.skippedShowIndexes.length, ALIGNMENT_RESYNC_WINDOW);
  const beyond = alignTextShowOperationsToItems(shows(...noise(ALIGNMENT_RESYNC_WINDOW + 1), ...body), items(...body), {
    allowResync: true,
  });
  assert.equal(beyond.ok, false);
  // An anchor of three characters is too short to restart on.
  const short = alignTextShowOperationsToItems(shows("zz", "abc", "Second run"), items("abc", "Second run"), {
    allowResync: true,
  });
  assert.ok(short.ok);
  assert.deepEqual([short.skippedShowIndexes, short.groups.map((group) => group.text)], [[0, 1], ["Second run"]]);
});

test("leftovers at the end: whitespace passes, a window's worth is skipped with the exhausted sentence", () => {
  const trailingSpace = alignTextShowOperationsToItems(shows("Done", " "), items("Done", " ", "  "));
  assert.deepEqual(trailingSpace.ok && trailingSpace.groups.length, 1);
  const extra = alignTextShowOperationsToItems(shows("Done"), items("Done", "footer"), { allowResync: true });
  assert.ok(extra.ok);
  assert.deepEqual(extra.skippedItemIndexes, [1]);
  assert.equal(
    extra.resyncReason,
    "zez-aduz text rewrite exhausted alignment early: matched 1/1 show operations and 1/2 text items.",
  );
  assert.deepEqual(alignTextShowOperationsToItems(shows("Done"), items("Done", "footer")), {
    ok: false,
    reason: "zez-aduz text rewrite exhausted alignment early: matched 1/1 show operations and 1/2 text items.",
  });
});

test("right-to-left show text of a logical-order codec is compared reversed, numbers kept in their order", () => {
  const rtl = (...texts: string[]) => texts.map((text) => ({ text, fontCodec: LOGICAL_ORDER_CODEC }));
  // Drawn left to right, so the line's last word comes first: a suffix of the logical text.
  const twoWords = alignTextShowOperationsToItems(rtl("םלוע ", "םולש"), items("שלום עולם"));
  assert.ok(twoWords.ok);
  assert.deepEqual([twoWords.groups[0].text, twoWords.groups[0].showEnd], ["שלום עולם", 2]);
  const dated = alignTextShowOperationsToItems(rtl("2026 םלועה םולש"), items("שלום העולם 2026"));
  assert.ok(dated.ok);
  assert.equal(dated.groups[0].text, "שלום העולם 2026");
  // Without the logical-order flag the same operations do not align.
  assert.equal(alignTextShowOperationsToItems(shows("םלוע ", "םולש"), items("שלום עולם")).ok, false);
});

test("a line drawn glyph by glyph aligns in linear time; a page past the comparison allowance gets a reason", () => {
  const line = "The quick brown fox jumps over the lazy dog. ".repeat(1000);
  const glyphs = shows(...Array.from(line));
  const aligned = alignTextShowOperationsToItems(glyphs, items(line));
  assert.ok(aligned.ok);
  assert.deepEqual([aligned.groups.length, aligned.groups[0].showEnd], [1, line.length - 1]);
  // The whole line against sixteen lines of a sixteenth of its length, as
  // many glyphs in all: linear work takes about as long, work growing with
  // the square of the line about sixteen times as long.
  const part = line.slice(0, line.length / 16);
  const partGlyphs = shows(...Array.from(part));
  assertWithinBaseline(
    assert,
    () => alignTextShowOperationsToItems(glyphs, items(line)),
    () => {
      for (let round = 0; round < 16; round += 1) alignTextShowOperationsToItems(partGlyphs, items(part));
    },
    { factor: 4, label: "a 45000-glyph line" },
  );
  assert.deepEqual(alignTextShowOperationsToItems(glyphs, items(line), { maxWork: 10_000 }), {
    ok: false,
    reason: "zez-aduz text rewrite stopped aligning this page after 10000 character comparisons.",
  });
});

test("visual to logical order reverses the text but keeps each number", () => {
  assert.equal(visualToLogicalOrder("123 םולש"), "שלום 123");
  assert.equal(visualToLogicalOrder("12.50 ,34 דחא"), "אחד 34, 12.50");
  assert.equal(visualToLogicalOrder("1 ג 22 ב 333 א"), "א 333 ב 22 ג 1");
});
