// Replacements in CFF fonts (FontFile3/Type1C) on a real German pdflatex
// page that ghostscript rewrote: codes are read through the font's own
// encoding and glyph names (ß is code 255, "germandbls"), so the page
// aligns, and a word whose glyphs the subset holds is written in place.
// Judged by pdffonts, pdftotext and mutool's structured text.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { readCffGlyphSet } from "../../../src/zez-aduz/fonts/cff-program";
import { glyphNameToUnicode } from "../../../src/zez-aduz/fonts/glyph-names";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { PDFDict, PDFDocument, PDFName, PDFStream } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";
import { inflatedFile, pdffontsNames, pdftotextWords, rewriteInNode, stextWords } from "./rewrite-fixtures";

const here = dirname(fileURLToPath(import.meta.url));
const GERMAN = join(here, "../../../../../tests/fixtures/text-edit/german-cff.pdf");
const german = (): Uint8Array => new Uint8Array(readFileSync(GERMAN));

const pdftotext = (bytes: Uint8Array): string =>
  Buffer.from(
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-enc", "UTF-8", path, "-"])),
    "latin1",
  ).toString("utf8");

/** The fixture's fonts: their dictionaries and the decoded /FontFile3 programs. */
async function fontsOf(bytes: Uint8Array): Promise<{ doc: PDFDocument; fonts: PDFDict[] }> {
  const doc = await PDFDocument.load(bytes);
  const fonts: PDFDict[] = [];
  for (const [, object] of doc.context.enumerateIndirectObjects()) {
    if (object instanceof PDFDict && object.lookup(PDFName.of("Type"))?.toString() === "/Font") fonts.push(object);
  }
  return { doc, fonts };
}

test("the CFF program's charset and encoding: ß is code 255 and the glyph names read as characters", async () => {
  const { fonts } = await fontsOf(german());
  assert.equal(fonts.length, 2);
  for (const font of fonts) {
    const descriptor = font.lookup(PDFName.of("FontDescriptor")) as PDFDict;
    const program = descriptor.lookup(PDFName.of("FontFile3")) as PDFStream;
    assert.equal(program.dict.lookup(PDFName.of("Subtype"))?.toString(), "/Type1C");
    const glyphs = readCffGlyphSet(decodePdfStreamBytes(program));
    assert.equal(glyphs.cidKeyed, false);
    // The descriptor's /CharSet lists the subset's glyphs, as the producer wrote them.
    const charSet = String(descriptor.lookup(PDFName.of("CharSet"))?.toString() ?? "");
    const listed = charSet
      .replace(/^\(|\)$/gu, "")
      .split("/")
      .filter(Boolean);
    assert.deepEqual([...glyphs.names].sort(), listed.sort());
    assert.equal(glyphs.builtinEncoding.get(255), "germandbls");
    assert.equal(glyphs.builtinEncoding.get(0x42), "B");
  }
  assert.equal(glyphNameToUnicode("germandbls"), "ß");
  assert.equal(glyphNameToUnicode("odieresis"), "ö");
  assert.equal(glyphNameToUnicode("uni00DF"), "ß");
  assert.equal(glyphNameToUnicode("u1F600"), "\u{1F600}");
  assert.equal(glyphNameToUnicode("uniD800"), undefined);
  assert.equal(glyphNameToUnicode("g123"), undefined);
});

test("a damaged CFF program is an error, never a hang", () => {
  const cases: Array<[string, Uint8Array]> = [
    ["empty", new Uint8Array()],
    ["header only", Uint8Array.of(1, 0, 4, 1)],
    ["INDEX offsets past the end", Uint8Array.of(1, 0, 4, 1, 0, 1, 1, 1, 0xff)],
    ["INDEX with offset size 9", Uint8Array.of(1, 0, 4, 1, 0, 1, 9, 1, 2)],
  ];
  for (const [name, bytes] of cases) assert.throws(() => readCffGlyphSet(bytes), Error, name);
});

interface CffCase {
  name: string;
  /** Drop the PDF's /Encoding so that only the program's own encoding tells the codes. */
  dropEncoding: boolean;
}

const CFF_CASES: CffCase[] = [
  { name: "through the PDF's /Differences", dropEncoding: false },
  { name: "through the program's own encoding when the PDF gives none", dropEncoding: true },
];

for (const { name, dropEncoding } of CFF_CASES) {
  test(`German CFF page ${name}: "weiß" → "grün" in place, the other words unchanged`, async () => {
    let input = german();
    if (dropEncoding) {
      const { doc, fonts } = await fontsOf(input);
      for (const font of fonts) font.delete(PDFName.of("Encoding"));
      input = await doc.save({ useObjectStreams: false });
    }
    const before = pdftotext(input);
    assert.match(before, /Mappe ist weiß, Ringbindung, Maße groß/u, "poppler reads the page's ß");
    const result = await rewriteInNode(input, [{ text: "weiß", replacement: "grün", keepLayout: true }]);
    assert.deepEqual(result.replacementFallbacks, [], "the regular subset holds g, r, ü and n");
    assert.deepEqual(pdffontsNames(result.bytes).sort(), pdffontsNames(input).sort(), "no font was added");
    assert.equal(pdftotext(result.bytes), before.replace("weiß,", "grün,"));
    const word = stextWords(result.bytes).find((candidate) => candidate.text.startsWith("grün"));
    assert.ok(word, "mutool reads the new word");
    assert.deepEqual([...word.fonts], ["LMRoman10-Regular"]);
  });
}

test("German CFF page: a heading word whose glyphs the bold subset lacks is removed and reported", async () => {
  const result = await rewriteInNode(german(), [
    { text: "Beweis", replacement: "Bericht", occurrence: 1, keepLayout: true },
  ]);
  assert.equal(result.replacementFallbacks?.length, 1);
  const [fallback] = result.replacementFallbacks ?? [];
  assert.equal(fallback.font?.subtype, "Type1");
  assert.equal(fallback.font?.baseFont, "LMRoman12-Bold");
  assert.match(fallback.reason, /lacks a glyph/u);
  assert.ok(!pdftotext(result.bytes).includes("Beweis der"), "the heading's word is gone for the box to stand in");
});

test("German CFF page: a longer word in justified lines takes its room from the word spaces, never Tz", async () => {
  const input = german();
  const result = await rewriteInNode(input, [{ text: "Beweis", replacement: "Bericht", keepLayout: true }]);
  // The heading's bold subset lacks c, h and t: that one falls back; the three body words are written in place.
  assert.deepEqual(
    result.replacementFallbacks?.map((fallback) => fallback.occurrence),
    [1],
  );
  assert.equal((pdftotext(result.bytes).match(/Bericht/gu) ?? []).length, 3);
  assert.doesNotMatch(inflatedFile(result.bytes), /\bTz\b/u, "no word is condensed");
  // Each justified line still ends at the block's right edge; the short last line stays short.
  const lineEnds = (bytes: Uint8Array): number[] => {
    const ends = new Map<number, number>();
    for (const word of pdftotextWords(bytes)) {
      const line = Math.round(word.yMin);
      ends.set(line, Math.max(ends.get(line) ?? 0, word.xMax));
    }
    return [...ends.entries()].sort((left, right) => left[0] - right[0]).map(([, end]) => end);
  };
  const before = lineEnds(input);
  const after = lineEnds(result.bytes);
  assert.equal(after.length, before.length);
  after.forEach((end, index) => assert.ok(Math.abs(end - before[index]) < 0.1, `line ${index} ends at ${end}`));
});
