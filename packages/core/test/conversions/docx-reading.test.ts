// The reading rules that a typeset page needs, on items placed here: a
// space between items of one line, superscripts and subscripts on their
// line, heading lines as paragraphs of their own, and what a table looks
// like beside text that only lines up.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { assembleParagraphs, detectLists, shouldInsertSpace, type TextItem } from "../../src/conversions/docx-layout";
import { attachScripts } from "../../src/conversions/docx-scripts";
import { buildRowMap } from "../../src/conversions/table-rows";
import { isTableShaped } from "../../src/conversions/table-shape";

const item = (text: string, x: number, y: number, width: number, extra: Partial<TextItem> = {}): TextItem => ({
  text,
  fontName: "serif",
  fontSize: 10,
  x,
  y,
  width,
  hasEOL: false,
  pageIndex: 1,
  ...extra,
});

describe("a space between two items of one line", () => {
  test("a gap of a space in the earlier font, whatever the fonts; none inside a word drawn in pieces", () => {
    const roman = { face: "NimbusRomNo9L-Regu", spaceEm: 0.25 };
    const italic = { face: "NimbusRomNo9L-ReguItal", spaceEm: 0.25 };
    const CASES: Array<[string, TextItem, TextItem, boolean]> = [
      // An italic word between roman ones, a (shrunk) space apart: 2.2 pt >= 0.8 x 2.5 pt.
      ["italic word after roman", item("trace", 0, 100, 21, roman), item("speculates", 23.2, 100, 40, italic), true],
      ["roman after italic", item("speculates", 0, 100, 40, italic), item("that", 42.1, 100, 15, roman), true],
      // A font change inside a word (an italic correction), and kerning.
      ["font change inside a word", item("re", 0, 100, 8, italic), item("write", 8.3, 100, 20, roman), false],
      ["kerned pieces", item("Wa", 0, 100, 12, roman), item("ter", 11.6, 100, 12, roman), false],
      // A font without a space (math): a gap of 0.15 em reads as a space, a smaller one does not.
      ["after a math letter", item("n", 0, 100, 5, { spaceEm: null }), item("and", 6.6, 100, 15, roman), true],
      ["a math index", item("g", 0, 100, 5, { spaceEm: null }), item("i", 5.6, 100, 2, { spaceEm: null }), false],
      // A mark that opens a footnote stands apart from it; one after a word joins the word.
      [
        "footnote mark",
        item("2", 0, 100, 3, { ...roman, fontSize: 6, leadingMark: true }),
        item("The", 3.5, 100, 15, roman),
        true,
      ],
      ["mark after a word", item("trace", 0, 100, 21, roman), item("1", 21, 100, 3, { ...roman, fontSize: 7 }), false],
      // The rendering library read a blank between two fonts: a space.
      ["blank across fonts", item("m", 0, 100, 7, italic), item("·", 8.4, 100, 3, { spaceBefore: true }), true],
    ];
    assert.deepEqual(
      CASES.map(([name, a, b]) => [name, shouldInsertSpace(a, b)]),
      CASES.map(([name, , , space]) => [name, space]),
    );
  });
});

describe("superscripts and subscripts", () => {
  test("a mark, an index and a footnote's leading mark join their line; a smaller line of its own stays", () => {
    const word = item("trace", 50, 300, 22);
    const mark = item("1", 72, 296.4, 4, { fontSize: 7 });
    const letter = item("g", 100, 300, 5);
    const index = item("i", 105, 301.5, 2, { fontSize: 7 });
    const footnoteMark = item("2", 50, 697, 3, { fontSize: 6 });
    const footnote = item("The compiler is part of the sources.", 53.5, 700, 120, { fontSize: 8 });
    const body = item("Body text just above the footnote.", 50, 690, 150);
    const items = [word, mark, letter, index, footnoteMark, footnote, body];
    attachScripts(items);
    assert.deepEqual(
      items.map((it) => [it.text.slice(0, 8), it.y, it.leadingMark ?? false]),
      [
        ["trace", 300, false],
        ["1", 300, false],
        ["g", 300, false],
        ["i", 300, false],
        ["2", 700, true],
        ["The comp", 700, false],
        ["Body tex", 690, false],
      ],
    );
    // The marks stay in their paragraphs: one for the body line, one for the footnote.
    const blocks = assembleParagraphs(items.filter((it) => it !== body));
    assert.deepEqual(
      blocks.map((block) => block.items.map((it) => it.text)),
      [
        ["trace", "1", "g", "i"],
        ["2", "The compiler is part of the sources."],
      ],
    );
  });
});

describe("heading lines", () => {
  const line = (text: string, y: number, extra: Partial<TextItem> = {}) => item(text, 50, y, text.length * 5, extra);
  const body = (y: number) => line("and the text of the body runs on from line to line here", y);

  test("a larger, a bolder or a numbered line is a paragraph of its own; a numbered list stays a list", () => {
    const items = [
      body(100),
      body(112),
      line("2.1 Where Recording Starts", 130, { fontSize: 12 }),
      body(146),
      body(158),
      line("Results", 176, { face: "NimbusRomNo9L-Medi" }),
      body(190),
      line("3. Building Trees", 210),
      body(222),
      line("1. Install the package", 300),
      line("2. Run it once", 330),
    ];
    const blocks = detectLists(assembleParagraphs(items));
    assert.deepEqual(
      blocks.map((block) => [block.text, block.type, block.heading ?? false]),
      [
        [`${body(0).text} ${body(0).text}`, "paragraph", false],
        ["2.1 Where Recording Starts", "paragraph", true],
        [`${body(0).text} ${body(0).text}`, "paragraph", false],
        ["Results", "paragraph", true],
        [body(0).text, "paragraph", false],
        ["3. Building Trees", "paragraph", true],
        [body(0).text, "paragraph", false],
        ["1. Install the package", "list-item-number", false],
        ["2. Run it once", "list-item-number", false],
      ],
    );
  });
});

describe("what a table looks like", () => {
  const cell = (str: string, x: number, y: number, fontName = "f1") => ({
    str,
    transform: [10, 0, 0, 10, x, y],
    width: str.length * 5,
    height: 10,
    fontName,
  });
  const shaped = (rows: string[][], fontName?: string) => {
    const rowMap = buildRowMap(
      rows.flatMap((cells, r) => cells.map((text, c) => cell(text, 60 + c * 260, 700 - r * 12, fontName))),
    );
    const keys = [...rowMap.keys()];
    return isTableShaped({ rows: keys, headerTextMap: [], fallbackRows: null }, rowMap, {
      f2: { fontFamily: "monospace" },
    });
  };

  test("short full cells are a table; two columns of sentences, a caption row and a listing are not", () => {
    const table = [
      ["Tag", "Type", "Bits"],
      ["000", "object", "32"],
      ["001", "integer", "31"],
    ];
    const prose = [
      ["when a loop header has been reached often", "enough, the interpreter starts to record"],
      ["a trace of the operations it executes, and", "together with the types of the values that"],
      ["flow through them, a recorded trace is a", "straight line of code with a single entry"],
    ];
    const caption = [
      ["Figure 2: A trace tree", "side exit"],
      ["loop header", "guard"],
    ];
    const listing = [
      ["for (i = 0;", "i < n; i++)"],
      ["sum = sum", "+ a[i];"],
    ];
    assert.deepEqual(
      [shaped(table), shaped(prose), shaped(caption), shaped(listing, "f2")],
      [true, false, false, false],
    );
  });
});
