// Replacements in CID TrueType subsets as Chromium's print to PDF writes
// them (Identity-H, ToUnicode, CIDToGIDMap /Identity, every run of text
// placed by the CTM in a BT of its own): a word whose glyphs the subset
// holds is written in place with no font added, and the words after it on
// the line, in the italic font and in other text objects, move with it.
// Judged by pdffonts, pdftotext -bbox and mutool's structured text.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { type BoxedWord, pdffontsNames, pdftotextWords, rewriteInNode, stextWords } from "./rewrite-fixtures";

const here = dirname(fileURLToPath(import.meta.url));
const CHROMIUM = join(here, "../../../../../tests/fixtures/text-edit/chromium-line.pdf");
const chromium = (): Uint8Array => new Uint8Array(readFileSync(CHROMIUM));

/** The words of the first line, left to right. */
function firstLine(words: readonly BoxedWord[]): BoxedWord[] {
  const top = Math.min(...words.map((word) => word.yMin));
  return words.filter((word) => Math.abs(word.yMin - top) < 0.5).sort((left, right) => left.xMin - right.xMin);
}

const gaps = (line: readonly BoxedWord[]): number[] => line.slice(1).map((word, index) => word.xMin - line[index].xMax);

test('Chromium CID TrueType: "better" → "nicer" in place; the italic "right" and the rest of the line follow', async () => {
  const input = chromium();
  const result = await rewriteInNode(input, [
    { text: "better", replacement: "nicer", occurrence: 2, keepLayout: true },
  ]);
  assert.deepEqual(result.replacementFallbacks, [], "the regular subset holds n, i, c, e and r");
  assert.deepEqual(pdffontsNames(result.bytes).sort(), pdffontsNames(input).sort(), "no font was added");

  const before = firstLine(pdftotextWords(input));
  const after = firstLine(pdftotextWords(result.bytes));
  assert.deepEqual(
    after.map((word) => word.text),
    before.map((word) => (word.text === "better" ? "nicer" : word.text)),
  );
  const replaced = after.findIndex((word) => word.text === "nicer");
  assert.ok(Math.abs(after[replaced].xMin - before[replaced].xMin) < 0.01, "the new word starts where the old did");
  // Every gap of the line stays one space wide: nothing after the word is left behind or overdrawn.
  gaps(after).forEach((gap, index) => assert.ok(Math.abs(gap - gaps(before)[index]) < 0.05, `gap ${index}: ${gap}`));
  const shift = after[replaced].xMax - before[replaced].xMax;
  assert.ok(shift < -1, "nicer is narrower than better");
  for (let index = replaced + 1; index < after.length; index += 1) {
    assert.ok(Math.abs(after[index].xMin - before[index].xMin - shift) < 0.05, `"${after[index].text}" moved`);
  }

  const stext = stextWords(result.bytes);
  assert.deepEqual([...(stext.find((word) => word.text === "nicer")?.fonts ?? [])], ["LiberationSans"]);
  assert.deepEqual([...(stext.find((word) => word.text === "right")?.fonts ?? [])], ["LiberationSans-Italic"]);
  // The second line keeps its place.
  const secondBefore = pdftotextWords(input).filter((word) => word.text === "again.");
  const secondAfter = pdftotextWords(result.bytes).filter((word) => word.text === "again.");
  assert.deepEqual(secondAfter, secondBefore);
});

test("Chromium CID TrueType: a letter the subset lacks falls back to the box, reported with the font", async () => {
  const result = await rewriteInNode(chromium(), [
    { text: "Readability", replacement: "Quality", occurrence: 1, keepLayout: true },
  ]);
  assert.equal(result.replacementFallbacks?.length, 1);
  const [fallback] = result.replacementFallbacks ?? [];
  assert.equal(fallback.font?.subtype, "Type0");
  assert.equal(fallback.font?.baseFont, "LiberationSans");
  assert.notEqual(fallback.kept, true);
});
