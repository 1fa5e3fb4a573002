// Layout-keeping replacements on documents real producers made (a two-column
// pdflatex paper with Type 1 subsets, a LibreOffice letter with TrueType
// subsets, a pdflatex line in bitmap Type 3 fonts), judged by the tools:
// pdffonts, mutool's structured text, pdftoppm renders and pdftotext.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import type { TextRewriteMatch } from "../../../src/zez-aduz/text/page-text";
import { runTool, withTempPdf } from "../support";
import {
  type BoxedWord,
  inflatedFile,
  pdffontsNames,
  pdftotextWords,
  rewriteInNode,
  stextWords,
} from "./rewrite-fixtures";

const here = dirname(fileURLToPath(import.meta.url));
const FIXTURES = join(here, "../../../../../tests/fixtures/text-edit");
const DPI = 150;
const SCALE = DPI / 72;
const BOX_PAD = 1.5;
const INK_TOLERANCE = 10;

const fixture = (name: string): Uint8Array => new Uint8Array(readFileSync(join(FIXTURES, name)));

interface Raster {
  width: number;
  height: number;
  channels: number;
  data: Buffer;
}

/** Page 1 rendered by pdftoppm at 150 dpi (colour PPM). */
function render(bytes: Uint8Array): Raster {
  const raw = Buffer.from(
    withTempPdf(bytes, (path) => runTool("pdftoppm", ["-r", String(DPI), "-f", "1", "-l", "1", path])),
    "latin1",
  );
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/u.exec(raw.subarray(0, 64).toString("latin1"));
  assert.ok(header, "pdftoppm answers a binary PPM");
  return { width: Number(header[1]), height: Number(header[2]), channels: 3, data: raw.subarray(header[0].length) };
}

const inBoxes = (x: number, y: number, boxes: readonly number[][]): boolean =>
  boxes.some(
    ([left, top, right, bottom]) =>
      x >= (left - BOX_PAD) * SCALE &&
      x <= (right + BOX_PAD) * SCALE &&
      y >= (top - BOX_PAD) * SCALE &&
      y <= (bottom + BOX_PAD) * SCALE,
  );

/** How many pixels differ between two renders outside `boxes`. */
function differencesOutside(before: Raster, after: Raster, boxes: readonly number[][]): number {
  assert.equal(after.width, before.width);
  assert.equal(after.height, before.height);
  let count = 0;
  for (let y = 0; y < before.height; y += 1) {
    for (let x = 0; x < before.width; x += 1) {
      const at = (y * before.width + x) * 3;
      if (before.data.compare(after.data, at, at + 3, at, at + 3) === 0) continue;
      if (!inBoxes(x, y, boxes)) count += 1;
    }
  }
  return count;
}

/** The mean colour of the darkest quarter of the inked pixels in a box (points). */
function inkOf(raster: Raster, [left, top, right, bottom]: number[]): number[] {
  const pixels: number[][] = [];
  for (let y = Math.floor(top * SCALE); y < Math.ceil(bottom * SCALE); y += 1) {
    for (let x = Math.floor(left * SCALE); x < Math.ceil(right * SCALE); x += 1) {
      const at = (y * raster.width + x) * 3;
      const pixel = [raster.data[at], raster.data[at + 1], raster.data[at + 2]];
      if ((pixel[0] + pixel[1] + pixel[2]) / 3 < 200) pixels.push(pixel);
    }
  }
  assert.ok(pixels.length > 0, "the word has ink");
  pixels.sort((a, b) => a[0] + a[1] + a[2] - (b[0] + b[1] + b[2]));
  const darkest = pixels.slice(0, Math.max(1, Math.ceil(pixels.length / 4)));
  return [0, 1, 2].map((channel) => darkest.reduce((total, pixel) => total + pixel[channel], 0) / darkest.length);
}

const pdftotext = (bytes: Uint8Array): string =>
  Buffer.from(
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-enc", "UTF-8", path, "-"])),
    "latin1",
  ).toString("utf8");

interface LookCase {
  name: string;
  file: string;
  matches: TextRewriteMatch[];
  /** The words that change: before, after, and which of the words holding the first (in reading order). */
  changes: Array<[string, string, number[]]>;
  /** What pdftotext reads of the page after, from what it read before. */
  text: (before: string) => string;
}

const everyWord = (from: string, to: string) => (text: string) => text.split(from).join(to);

const LOOK_CASES: LookCase[] = [
  {
    name: "pdflatex paper: Replace All in caption (bold), body, typewriter code",
    file: "paper.pdf",
    matches: [{ text: "sieve", replacement: "filter", keepLayout: true }],
    changes: [["sieve", "filter", [0, 1, 2, 3, 4]]],
    text: everyWord("sieve", "filter"),
  },
  {
    name: "pdflatex paper: Edit Text of one body line changing two words",
    file: "paper.pdf",
    matches: [
      {
        text: "The first sieve keeps every number that",
        replacement: "The first filter keeps each number that",
        occurrence: 1,
        keepLayout: true,
      },
    ],
    changes: [
      ["sieve", "filter", [2]],
      ["every", "each", [0]],
    ],
    text: (before) => before.replace("first sieve keeps every", "first filter keeps each"),
  },
  {
    name: "LibreOffice letter: Replace All in heading (bold), body, monospace code",
    file: "letter.pdf",
    matches: [{ text: "sieve", replacement: "titles", keepLayout: true }],
    changes: [["sieve", "titles", [0, 1, 2, 3, 4]]],
    text: everyWord("sieve", "titles"),
  },
  {
    name: "LibreOffice letter: Edit Text of the coloured line",
    file: "letter.pdf",
    matches: [
      {
        text: "Please send the final sieve figures to the finance team.",
        replacement: "Please send the final titles figures to the finance team.",
        occurrence: 1,
        keepLayout: true,
      },
    ],
    changes: [["sieve", "titles", [4]]],
    text: (before) => before.replace("final sieve figures", "final titles figures"),
  },
];

/** The words of a pdftotext -bbox reading that stand on the line of `word` (same top, within half a point). */
function lineOf(words: readonly BoxedWord[], word: BoxedWord): BoxedWord[] {
  return words.filter((other) => other.page === word.page && Math.abs(other.yMin - word.yMin) < 0.5);
}

/** The gap from each word of a line to the next one, in reading order. */
function gapsAfter(line: readonly BoxedWord[]): Map<BoxedWord, number> {
  const sorted = [...line].sort((left, right) => left.xMin - right.xMin);
  return new Map(sorted.slice(0, -1).map((word, index) => [word, sorted[index + 1].xMin - word.xMax]));
}

/** Every Tz operand of the inflated content streams. */
const horizontalScales = (bytes: Uint8Array): number[] =>
  [...inflatedFile(bytes).matchAll(/(-?[\d.]+)\s+Tz\b/gu)].map((found) => Number(found[1]));

const MIN_SCALE = 90;
// One column of a glyph edge over a line height at 150 dpi, on either side.
const EDGE_PIXELS = 64;
// A word space may give up to 40 % of its width on a justified line; a gap is compared with that slack.
const GAP_SHARE = 0.6;
const GAP_SLACK = 0.6;

for (const look of LOOK_CASES) {
  test(`in the document's own font, the rest of the line moved: ${look.name}`, async () => {
    const input = fixture(look.file);
    const result = await rewriteInNode(input, look.matches);
    assert.deepEqual(result.replacementFallbacks, [], "every replacement was written in place");
    const output = result.bytes;

    assert.deepEqual(pdffontsNames(output).sort(), pdffontsNames(input).sort(), "no font was added");
    assert.ok(
      horizontalScales(output).every((scale) => scale >= MIN_SCALE),
      `no Tz below 90: ${horizontalScales(output)}`,
    );

    const before = stextWords(input);
    const after = stextWords(output);
    const pairs = look.changes.flatMap(([from, to, indexes]) => {
      const changed = before.filter((word) => word.text.includes(from));
      assert.ok(changed.length > Math.max(...indexes), `the input shows ${from}`);
      return indexes.map((index) => {
        const word = changed[index];
        const wanted = word.text.replace(from, to);
        const replaced = after.find(
          (candidate) => candidate.text === wanted && Math.abs(candidate.box[1] - word.box[1]) < 0.5,
        );
        assert.ok(replaced, `"${word.text}" became "${wanted}" on its line`);
        assert.deepEqual([...replaced.fonts], [...word.fonts], `"${replaced.text}" keeps its font`);
        return { word, replaced };
      });
    });

    // The rest of each changed line moved with it; every other line stays as it was.
    const inputRaster = render(input);
    const outputRaster = render(output);
    const bands = pairs.map(({ word }) => [0, word.box[1], inputRaster.width / SCALE, word.box[3]]);
    // A line start restored after a moved line may land a rounding error away on an exact pixel edge.
    assert.ok(differencesOutside(inputRaster, outputRaster, bands) <= EDGE_PIXELS, "only the changed lines change");

    assert.equal(pdftotext(output), look.text(pdftotext(input)), "the page's text keeps its order");

    // The word after each replaced one keeps about one space from it; the words of other lines keep their boxes.
    const wordsBefore = pdftotextWords(input);
    const wordsAfter = pdftotextWords(output);
    const onChangedLine = (word: BoxedWord): boolean =>
      pairs.some(
        ({ word: changed }) => Math.abs(word.yMin - changed.box[1]) < 2 || Math.abs(word.yMax - changed.box[3]) < 2,
      );
    const unchanged = (words: BoxedWord[]) =>
      words
        .filter((word) => !onChangedLine(word))
        .map((word) => [word.text, word.xMin.toFixed(1), word.yMin.toFixed(1)]);
    assert.deepEqual(unchanged(wordsAfter), unchanged(wordsBefore), "the other lines' words keep their places");
    for (const [from, to] of look.changes) {
      for (const word of wordsAfter.filter((candidate) => candidate.text.includes(to))) {
        const original = wordsBefore.find(
          (candidate) =>
            candidate.text === word.text.replace(to, from) &&
            Math.abs(candidate.yMin - word.yMin) < 0.5 &&
            Math.abs(candidate.xMin - word.xMin) < 0.5,
        );
        if (!original) continue;
        const gapBefore = gapsAfter(lineOf(wordsBefore, original)).get(original);
        const gapAfter = gapsAfter(lineOf(wordsAfter, word)).get(word);
        if (gapBefore === undefined || gapAfter === undefined) continue;
        assert.ok(
          gapAfter >= gapBefore * GAP_SHARE - GAP_SLACK && gapAfter <= gapBefore + GAP_SLACK,
          `the gap after "${word.text}" is ${gapAfter.toFixed(2)} pt, ${gapBefore.toFixed(2)} pt before`,
        );
      }
    }

    for (const { word, replaced } of pairs) {
      const was = inkOf(inputRaster, word.box);
      const now = inkOf(outputRaster, replaced.box);
      for (let channel = 0; channel < 3; channel += 1) {
        assert.ok(Math.abs(was[channel] - now[channel]) <= INK_TOLERANCE, `ink ${now} of "${replaced.text}" is ${was}`);
      }
    }
  });
}

interface FallbackCase {
  name: string;
  file: string;
  match: TextRewriteMatch;
  subtype: string;
  baseFont: string;
  fillColor: number[];
  reason: RegExp;
}

const FALLBACK_CASES: FallbackCase[] = [
  {
    name: "a bold Type 1 subset without the glyphs q and z",
    file: "paper.pdf",
    match: { text: "sieve", replacement: "quiz", occurrence: 2, keepLayout: true },
    subtype: "Type1",
    baseFont: "NimbusRomNo9L-Medi",
    fillColor: [0, 0, 0],
    reason: /lacks a glyph|width/u,
  },
  {
    name: "a bitmap Type 3 font drawn in dark red",
    file: "bitmap.pdf",
    match: { text: "sieve", replacement: "filter", keepLayout: true },
    subtype: "Type3",
    baseFont: "F33",
    fillColor: [153, 13, 13],
    reason: /Type 3/u,
  },
  {
    name: "a TrueType subset whose ToUnicode map lacks the letter q",
    file: "letter.pdf",
    match: { text: "sieve", replacement: "quiz", occurrence: 1, keepLayout: true },
    subtype: "TrueType",
    baseFont: "Carlito-Bold",
    fillColor: [0, 0, 0],
    reason: /not present/u,
  },
];

for (const fallback of FALLBACK_CASES) {
  test(`the closest face otherwise: ${fallback.name} is removed in place and its style reported`, async () => {
    const input = fixture(fallback.file);
    const result = await rewriteInNode(input, [fallback.match]);
    assert.equal(result.replacementFallbacks?.length, 1);
    const [report] = result.replacementFallbacks ?? [];
    assert.equal(report.matchIndex, 0);
    assert.equal(report.font?.subtype, fallback.subtype);
    assert.equal(report.font?.baseFont, fallback.baseFont);
    assert.deepEqual(report.fillColor, fallback.fillColor);
    assert.match(report.reason, fallback.reason);

    const before = stextWords(input).filter((word) => word.text.includes("sieve"));
    const occurrence = (fallback.match.occurrence ?? 1) - 1;
    const gone = before[occurrence];
    const after = stextWords(result.bytes);
    assert.ok(!after.some((word) => word.text === gone.text && Math.abs(word.box[0] - gone.box[0]) < 0.5));
    assert.equal(differencesOutside(render(input), render(result.bytes), [gone.box]), 0, "the rest stays in place");
    assert.deepEqual(pdffontsNames(result.bytes).sort(), pdffontsNames(input).sort());
  });
}

test("without keepLayout nothing is reported and the old behaviour stays", async () => {
  const result = await rewriteInNode(fixture("letter.pdf"), [{ text: "sieve", replacement: "", occurrence: 1 }]);
  assert.equal(result.replacementFallbacks, undefined);
});

test("a Tj of a font the document does not embed takes the new word in its one operand", async () => {
  const input = new Uint8Array(readFileSync(join(FIXTURES, "../documents/text-3-pages.pdf")));
  const line = "The quick brown fox jumps over the lazy dog.";
  const result = await rewriteInNode(input, [
    { text: line, replacement: line.replace("fox", "cat"), occurrence: 2, keepLayout: true },
  ]);
  assert.deepEqual(result.replacementFallbacks, []);
  const page2 = (bytes: Uint8Array): string =>
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-f", "2", "-l", "2", path, "-"]));
  assert.equal(page2(result.bytes), page2(input).replace("fox", "cat"));
  assert.deepEqual(pdffontsNames(result.bytes), pdffontsNames(input));
});
