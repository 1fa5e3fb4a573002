import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import ts from "typescript";
import {
  analyzeTextLineContinuity,
  appendSourceTextItems,
  buildPageTextFromSourceItems,
  countTextOccurrences,
  findTextOccurrences,
  fontSizeFromTransform,
  needsSyntheticSpace,
  pageContainsAnyRequestedMatch,
  type SourceTextItem,
} from "../../../src/zez-aduz/text/page-text";

/** A horizontal item on the baseline `y`, advancing `width` points from `x`. */
function item(text: string, x: number, width: number, options: Partial<SourceTextItem> = {}): SourceTextItem {
  const base = {
    page: 1,
    text,
    start: 0,
    end: text.length,
    x,
    y: 700,
    width,
    fontSize: 12,
    directionX: 1,
    directionY: 0,
  };
  const merged = { ...base, ...options };
  return { ...merged, endX: merged.x + merged.directionX * width, endY: merged.y + merged.directionY * width };
}

// Offsets as the document text places them, one space wherever the rule asks.
function placeAll(items: SourceTextItem[]): SourceTextItem[] {
  let offset = 0;
  return items.map((current, index) => {
    if (index > 0 && needsSyntheticSpace(items[index - 1], current)) offset += 1;
    const placed = { ...current, start: offset, end: offset + current.text.length };
    offset = placed.end;
    return placed;
  });
}

test("a synthetic space is counted past a gap of more than a fifth of the font size, across lines and pages", () => {
  const cases: {
    name: string;
    second: Partial<SourceTextItem> & { x: number };
    first?: string;
    text?: string;
    offsets: [number, number];
  }[] = [
    { name: "gap 3 pt at 12 pt", second: { x: 53 }, offsets: [6, 11] },
    { name: "gap 2 pt at 12 pt", second: { x: 52 }, offsets: [5, 10] },
    { name: "next line", second: { x: 20, y: 686 }, offsets: [6, 11] },
    { name: "next page, same place", second: { x: 52, page: 2 }, offsets: [6, 11] },
    { name: "first ends in a space", first: "Hello ", second: { x: 70 }, offsets: [6, 11] },
    { name: "second starts with a space", text: " World", second: { x: 70 }, offsets: [5, 11] },
    { name: "overlap within the gap tolerance", second: { x: 47 }, offsets: [5, 10] },
    { name: "baseline 2.9 pt higher (tolerance 3)", second: { x: 52, y: 702.9 }, offsets: [5, 10] },
    { name: "baseline 3.5 pt higher", second: { x: 52, y: 703.5 }, offsets: [6, 11] },
  ];
  for (const { name, second, first = "Hello", text = "World", offsets } of cases) {
    const [hello, world] = placeAll([item(first, 20, 30), item(text, second.x, 30, second)]);
    assert.deepEqual([hello.start, hello.end], [0, first.length], name);
    assert.deepEqual([world.start, world.end], offsets, name);
  }
});

test("line continuity follows the advance direction of rotated text", () => {
  const up = { directionX: 0, directionY: 1 };
  const left = item("abc", 100, 30, { ...up, y: 100 });
  const onLine = analyzeTextLineContinuity(left, item("def", 100, 30, { ...up, y: 131 }));
  assert.equal(onLine.sameLine, true);
  assert.ok(Math.abs(onLine.gapAlongAdvance - 1) < 1e-9);
  assert.ok(Math.abs(onLine.baselineDelta) < 1e-9);
  // The same step sideways is a baseline change for vertical advance.
  assert.equal(analyzeTextLineContinuity(left, item("def", 110, 30, { ...up, y: 131 })).sameLine, false);
  // A quarter turn between the two never continues a line.
  const turned = analyzeTextLineContinuity(item("abc", 100, 30), item("def", 130, 30, up));
  assert.equal(turned.sameLine, false);
  assert.ok(turned.directionDot < 0.98);
  const wide = analyzeTextLineContinuity(item("a", 0, 10, { fontSize: 2 }), item("b", 10, 10, { fontSize: 2 }));
  assert.deepEqual([wide.baselineTolerance, wide.gapTolerance], [1, 1]);
});

test("font size from a transform takes the larger scale; a missing transform falls back to the height", () => {
  assert.equal(fontSizeFromTransform([12, 0, 0, 12, 0, 0]), 12);
  assert.equal(fontSizeFromTransform([0, 10, -10, 0, 0, 0]), 10);
  assert.equal(fontSizeFromTransform([9, 0, 3, -14, 0, 0]), Math.hypot(3, -14));
  assert.equal(fontSizeFromTransform(undefined, 7), 7);
  assert.equal(fontSizeFromTransform(undefined, -3), 0);
});

// The plain search this must agree with: indexOf from the end of the last hit.
function naiveOccurrences(text: string, needle: string): number[] {
  const starts: number[] = [];
  for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.length)) starts.push(at);
  return starts;
}

test("occurrences are literal, non-overlapping from the left, and agree with a plain search", () => {
  assert.deepEqual(findTextOccurrences("aaaa", { text: "aa" }), [
    { start: 0, end: 2 },
    { start: 2, end: 4 },
  ]);
  assert.deepEqual(findTextOccurrences("a.c abc", { text: "a.c" }), [{ start: 0, end: 3 }]);
  assert.deepEqual(findTextOccurrences("abc", { text: "" }), []);
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const word = (length: number) => Array.from({ length }, () => "ab"[Math.floor(random() * 2)]).join("");
  for (let round = 0; round < 300; round += 1) {
    const text = word(5 + Math.floor(random() * 40));
    const needle = word(1 + Math.floor(random() * 4));
    const found = findTextOccurrences(text, { text: needle, caseSensitive: true }).map((range) => range.start);
    assert.deepEqual(found, naiveOccurrences(text, needle), `${needle} in ${text}`);
  }
});

test("case is ignored one character at a time, so offsets stay those of the original text", () => {
  assert.equal(countTextOccurrences("TOTAL, total and Total", { text: "Total" }), 3);
  assert.equal(countTextOccurrences("TOTAL, total and Total", { text: "Total", caseSensitive: true }), 1);
  // Lowering the whole string would make the final sigma ς and miss it.
  assert.equal(countTextOccurrences("ΟΔΟΣ", { text: "οδοσ" }), 1);
  // Lowering the whole string would grow İ to two units and shift every later offset.
  const text = "İİ sum: total";
  const [found] = findTextOccurrences(text, { text: "TOTAL" });
  assert.equal(text.slice(found.start, found.end), "total");
  // Astral characters count as one code point each and keep their two units.
  const [emoji] = findTextOccurrences("😀x😀y", { text: "😀Y" });
  assert.deepEqual(emoji, { start: 3, end: 6 });
});

test("a page's items spell its text with their gaps filled; requested text is found in it", () => {
  const items = placeAll([item("Total", 20, 30), item("due", 60, 20), item("now", 20, 30, { y: 680 })]).map(
    (placed) => ({ ...placed, start: placed.start + 40, end: placed.end + 40 }),
  );
  assert.equal(buildPageTextFromSourceItems(items), "Total due now");
  assert.equal(pageContainsAnyRequestedMatch(items, [{ text: "missing" }, { text: "DUE NOW" }]), true);
  assert.equal(pageContainsAnyRequestedMatch(items, [{ text: "duenow" }]), false);
  assert.equal(pageContainsAnyRequestedMatch([], [{ text: "Total" }]), false);
});

test("text content is placed page after page; marked content and empty items are passed over", () => {
  const items: SourceTextItem[] = [];
  const styles = { f1: { fontFamily: "serif" } };
  appendSourceTextItems(items, 1, {
    styles,
    items: [
      { str: "Hello", transform: [12, 0, 0, 12, 20, 700], width: 30, height: 12, fontName: "f1" },
      { type: "beginMarkedContent", id: "" },
      { str: "", transform: [12, 0, 0, 12, 50, 700], width: 0, height: 12, fontName: "f1" },
      { str: "World", transform: [12, 0, 0, 12, 52, 700], width: 30, height: 12, fontName: "f1" },
    ],
  });
  appendSourceTextItems(items, 2, { items: [{ str: "Next", transform: [0, 10, -10, 0, 300, 100], width: 20 }] });
  assert.deepEqual(
    items.map(({ page, text, start, end }) => [page, text, start, end]),
    [
      [1, "Hello", 0, 5],
      [1, "World", 5, 10],
      [2, "Next", 11, 15],
    ],
  );
  assert.equal(items[0].fontFamily, "serif");
  const turned = items[2];
  assert.deepEqual(
    [turned.fontSize, turned.directionX, turned.directionY, turned.endX, turned.endY, turned.fontFamily],
    [10, 0, 1, 300, 120, undefined],
  );
});

test("the page-text module imports nothing, so the editor page bundles it without the PDF libraries", () => {
  const source = readFileSync(new URL("../../../src/zez-aduz/text/page-text.ts", import.meta.url), "utf8");
  assert.deepEqual(ts.preProcessFile(source, true, true).importedFiles, []);
});
