// The rewrite on text as real producers write it: ligature glyphs a LaTeX
// Type 1 font names in its encoding, a word processor's TrueType font whose
// ToUnicode maps one code to two or three letters, a Type 3 font; and
// documents where one page cannot be aligned while the edit is elsewhere.

import assert from "node:assert/strict";
import { test } from "node:test";
import type { PDFContext, PDFObject } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";
import { buildTextPdf, pdftotextPage, textLine } from "../text/text-fixtures";
import { refusalOf, rewriteInNode } from "./rewrite-fixtures";

/** A ToUnicode CMap mapping single-byte codes to UTF-16 texts. */
function toUnicodeCMap(context: PDFContext, mappings: Record<number, string>): PDFObject {
  const hex = (text: string): string =>
    Array.from(text, (character) => (character.codePointAt(0) ?? 0).toString(16).padStart(4, "0"))
      .join("")
      .toUpperCase();
  const entries = Object.entries(mappings).map(
    ([code, text]) => `<${Number(code).toString(16).padStart(2, "0").toUpperCase()}> <${hex(text)}>`,
  );
  const source =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" +
    "/CMapName /Fixture def /CMapType 2 def\n1 begincodespacerange <00> <FF> endcodespacerange\n" +
    `${entries.length} beginbfchar\n${entries.join("\n")}\nendbfchar\nendcmap CMapName currentdict /CMap` +
    " defineresource pop end end\n";
  return context.register(context.flateStream(source));
}

// Letters a-z of a Type 3 font: every glyph one filled box 500 units wide.
function type3Font(context: PDFContext): PDFObject {
  const letters = "abcdefghijklmnopqrstuvwxyz".split("");
  const box = context.register(context.flateStream("500 0 d0 50 0 400 500 re f"));
  const charProcs: Record<string, PDFObject> = {};
  for (const letter of letters) charProcs[letter] = box;
  charProcs.space = context.register(context.flateStream("250 0 d0"));
  return context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type3",
      FontBBox: [0, 0, 500, 500],
      FontMatrix: [0.001, 0, 0, 0.001, 0, 0],
      CharProcs: charProcs,
      FirstChar: 32,
      LastChar: 122,
      Widths: Array.from({ length: 91 }, (_, index) => (index === 0 ? 250 : 500)),
      Encoding: { Type: "Encoding", Differences: [32, "space", 97, ...letters] },
    }),
  );
}

interface ProducerCase {
  producer: string;
  /** The line, drawn with /F2 at 12 points; the other line of the page uses Helvetica. */
  show: string;
  font: (context: PDFContext) => PDFObject;
  /** What pdftotext reads of the line before the rewrite. */
  reads: string;
  find: string;
  replacement: string;
  /** What pdftotext reads of the line after it. */
  after: string;
}

// OT1-style codes of a LaTeX Type 1 font: 11 ff, 12 fi, 13 fl, 14 ffi, 15 ffl.
const latexType1 = (context: PDFContext): PDFObject =>
  context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Times-Roman",
      Encoding: {
        Type: "Encoding",
        BaseEncoding: "WinAnsiEncoding",
        Differences: [11, "ff", "fi", "fl", "ffi", "ffl"],
      },
    }),
  );
const wordTrueType = (context: PDFContext): PDFObject =>
  context.register(
    context.obj({
      Type: "Font",
      Subtype: "TrueType",
      BaseFont: "Arial",
      Encoding: "WinAnsiEncoding",
      FirstChar: 28,
      LastChar: 126,
      // The ligature codes are as wide as two or three letters, so no reader sees a gap after them.
      Widths: Array.from(
        { length: 99 },
        (_, index) => (({ 0: 1000, 1: 1500, 2: 1000, 4: 250 }) as Record<number, number>)[index] ?? 500,
      ),
      ToUnicode: toUnicodeCMap(context, {
        ...Object.fromEntries(Array.from({ length: 95 }, (_, index) => [32 + index, String.fromCharCode(32 + index)])),
        0x1c: "fi",
        0x1d: "ffi",
        0x1e: "fl",
      }),
    }),
  );

const CASES: ProducerCase[] = [
  {
    producer: "LaTeX Type 1, a ligature replaced whole",
    show: "[(The) -333 (\\014lter) -333 (removes) -333 (noise)] TJ",
    font: latexType1,
    reads: "The filter removes noise",
    find: "filter",
    replacement: "sieve",
    after: "The sieve removes noise",
  },
  {
    producer: "LaTeX Type 1, a ligature the replacement splits",
    show: "(control\\015ow-recursive e\\013orts) Tj",
    font: latexType1,
    reads: "controlflow-recursive efforts",
    find: "low",
    replacement: "ight",
    after: "controlfight-recursive efforts",
  },
  {
    producer: "LaTeX Type 1, a three-letter ligature inside the found word",
    show: "(An e\\016cient o\\017oad) Tj",
    font: latexType1,
    reads: "An efficient offload",
    find: "efficient",
    replacement: "fast",
    after: "An fast offload",
  },
  {
    producer: "word processor TrueType, one code for two letters",
    show: "[(A) -250 (\\034xed) -250 (price)] TJ",
    font: wordTrueType,
    reads: "A fixed price",
    find: "fixed",
    replacement: "final",
    after: "A final price",
  },
  {
    producer: "word processor TrueType, one code for three letters, cut by the match",
    show: "(Su\\035x and \\036ow) Tj",
    font: wordTrueType,
    reads: "Suffix and flow",
    find: "ix",
    replacement: "ering",
    after: "Suffering and flow",
  },
  {
    producer: "Type 3 letters",
    show: "(draw the boxes) Tj",
    font: type3Font,
    reads: "draw the boxes",
    find: "the",
    replacement: "some",
    after: "draw some boxes",
  },
];

/** `mutool draw -F stext` characters of page 1: each with its origin. */
function stextCharacters(bytes: Uint8Array): { c: string; x: number; y: number }[] {
  const xml = withTempPdf(bytes, (path) => runTool("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"]));
  return Array.from(
    Buffer.from(xml, "latin1")
      .toString("utf8")
      .matchAll(/<char [^>]*?x="([\d.-]+)" y="([\d.-]+)"[^>]*?c="([^"]*)"/gu),
    (found) => ({ c: found[3], x: Number(found[1]), y: Number(found[2]) }),
  );
}

for (const entry of CASES) {
  test(`${entry.producer}: the replaced words read right and the other line keeps its place`, async () => {
    const input = await buildTextPdf(
      [{ contents: [`BT /F2 12 Tf 72 700 Td ${entry.show} ET\n`, textLine(72, 650, "Second line stays")] }],
      {},
      (context) => ({ F2: entry.font(context) }),
    );
    assert.equal(pdftotextPage(input, 1), `${entry.reads} Second line stays`);
    const result = await rewriteInNode(input, [{ text: entry.find, replacement: entry.replacement }]);
    assert.equal(pdftotextPage(result.bytes, 1), `${entry.after} Second line stays`);
    const lineOf = (characters: { c: string; x: number; y: number }[], y: number) =>
      characters.filter((character) => Math.abs(character.y - y) < 1);
    const before = stextCharacters(input);
    const after = stextCharacters(result.bytes);
    // The second line (y 142 from the top) is drawn exactly where it was.
    assert.deepEqual(lineOf(after, 142), lineOf(before, 142));
    // The first line still starts at its own origin, on its own baseline.
    const [firstBefore] = lineOf(before, 92);
    const [firstAfter] = lineOf(after, 92);
    assert.ok(firstBefore && firstAfter, "the first line is drawn on its baseline");
    assert.ok(Math.abs(firstAfter.x - firstBefore.x) < 0.01, `${firstAfter.x} ${firstBefore.x}`);
  });
}

test("an Edit Text removal of a span with a ligature takes exactly that occurrence", async () => {
  const line = (y: number) => `BT /F2 12 Tf 72 ${y} Td (the \\014lter stage) Tj ET\n`;
  const input = await buildTextPdf([{ contents: line(700) + line(650) }], {}, (context) => ({
    F2: latexType1(context),
  }));
  const result = await rewriteInNode(input, [{ text: "the filter stage", replacement: "", occurrence: 2 }]);
  assert.equal(pdftotextPage(result.bytes, 1), "the filter stage");
  const remaining = stextCharacters(result.bytes);
  assert.ok(remaining.length > 0 && remaining.every((character) => Math.abs(character.y - 92) < 1));
});

// A page whose text the rewrite cannot align: the codec (as poppler) reads
// the Differences name G51 as the base encoding's "x", pdf.js as hex 51, "Q".
const strangeFont = (context: PDFContext): PDFObject =>
  context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: { Type: "Encoding", BaseEncoding: "WinAnsiEncoding", Differences: [120, "G51"] },
    }),
  );
const unalignablePage = (words: string) => ({ contents: `BT /F2 12 Tf 72 700 Td (x ${words}) Tj ET\n` });

test("a page that cannot be aligned is carried over unchanged when no requested occurrence lies on it", async () => {
  const input = await buildTextPdf(
    [
      { contents: textLine(72, 700, "sieve one") },
      unalignablePage("sieve two"),
      { contents: textLine(72, 700, "sieve three") },
    ],
    {},
    (context) => ({ F2: strangeFont(context) }),
  );
  assert.equal(pdftotextPage(input, 2), "x sieve two");
  const first = await rewriteInNode(input, [{ text: "sieve", replacement: "filter", occurrence: 1 }]);
  assert.deepEqual(
    [1, 2, 3].map((page) => pdftotextPage(first.bytes, page)),
    ["filter one", "x sieve two", "sieve three"],
  );
  // The count runs on through the page that was not aligned: occurrence 3 is page 3's.
  const third = await rewriteInNode(input, [{ text: "sieve", replacement: "filter", occurrence: 3 }]);
  assert.deepEqual(
    [1, 2, 3].map((page) => pdftotextPage(third.bytes, page)),
    ["sieve one", "x sieve two", "filter three"],
  );
  // An edit of an occurrence on that page, or of every occurrence, is refused naming the page.
  for (const match of [
    { text: "sieve", replacement: "filter", occurrence: 2 },
    { text: "sieve", replacement: "filter" },
  ]) {
    assert.match(
      await refusalOf(input, [match]),
      /^Page 2 is unsupported: zez-aduz text rewrite could not align text/u,
    );
  }
});

test("Replace All over a multi-page paper with ligatures replaces every occurrence and no other word", async () => {
  const paragraph = (page: number) => [
    `BT /F2 10 Tf 72 700 Td [(The) -333 (sieve) -333 (of) -333 (page) -333 (${page}) -333 (is) -333 (e\\016cient.)] TJ ET\n`,
    `BT /F2 10 Tf 72 686 Td (A \\014lter and a sieve di\\013er in control\\015ow.) Tj ET\n`,
    `BT /F2 10 Tf 72 672 Td [(No) -333 (match) -333 (here) -333 (at) -333 (all.)] TJ ET\n`,
  ];
  const pages = Array.from({ length: 6 }, (_, index) => ({ contents: paragraph(index + 1) }));
  const input = await buildTextPdf(pages, {}, (context) => ({ F2: latexType1(context) }));
  const words = (bytes: Uint8Array) =>
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-enc", "UTF-8", path, "-"]))
      .split(/\s+/u)
      .filter((word) => word !== "")
      .sort();
  const result = await rewriteInNode(input, [{ text: "sieve", replacement: "filter" }]);
  const expected = words(input)
    .map((word) => (word === "sieve" ? "filter" : word))
    .sort();
  assert.deepEqual(words(result.bytes), expected);
  assert.equal(words(input).filter((word) => word === "sieve").length, 12);
});
