// Paragraphs that typeset text marks without white space: a first-line
// indent opens one, and a paragraph that runs off a column's foot goes on
// at the next column's top. Lines of 10 pt text 12 pt apart, as the
// layout hands them to paragraph assembly (page 1, regions numbered).
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { assembleParagraphs } from "../../../packages/core/src/conversions/docx-layout.ts";

const line = (text, x, y, { region = 0, width = 200 - (x - 72), size = 10 } = {}) => ({
  text,
  fontName: "serif",
  fontSize: size,
  x,
  y,
  width,
  hasEOL: false,
  pageIndex: 1,
  region,
});

/** Lines top down from y 100, 12 pt apart: [text, x, options]. */
const column = (rows, { region = 0, top = 100 } = {}) =>
  rows.map(([text, x, options], k) => line(text, x, top + 12 * k, { region, ...options }));

const texts = (items) => assembleParagraphs(items).map((block) => block.text);

describe("paragraph starts without white space", () => {
  test("a first-line indent opens a paragraph; a block set in from the edge stays one", () => {
    const items = column([
      ["One starts here and runs", 72],
      ["to the edge of the column", 72],
      ["and ends.", 72, { width: 40 }],
      ["Two opens indented", 87],
      ["and goes on.", 72, { width: 50 }],
      ["A quotation set in", 92, { width: 150 }],
      ["from the edge, line two", 92, { width: 150 }],
      ["and three of it.", 92, { width: 80 }],
      ["Back at the edge", 72],
      ["and on.", 72, { width: 30 }],
    ]);
    assert.deepEqual(texts(items), [
      "One starts here and runs to the edge of the column and ends.",
      "Two opens indented and goes on.",
      "A quotation set in from the edge, line two and three of it. Back at the edge and on.",
    ]);
  });

  test("the lines under a bullet's text hang there and open nothing; a line left of that text ends the item", () => {
    const items = column([
      ["Intro line at the edge", 72],
      ["more intro at the edge", 72],
      ["\u2022", 72, { width: 4 }],
      ["wraps under itself here", 87],
      ["and once more.", 87, { width: 60 }],
      ["Closing words at the edge", 72],
    ]);
    // The bullet and its text share a baseline.
    items.splice(3, 0, line("First item whose text", 87, items[2].y, { width: 150 }));
    assert.deepEqual(texts(items), [
      "Intro line at the edge more intro at the edge",
      "\u2022 First item whose text wraps under itself here and once more.",
      "Closing words at the edge",
    ]);
  });

  test("centred lines, without a common left edge, are not cut at their indents", () => {
    const items = column([
      ["A Centred Title Line", 120, { width: 100 }],
      ["by its author", 140, { width: 60 }],
      ["and the place", 138, { width: 64 }],
    ]);
    assert.deepEqual(texts(items), ["A Centred Title Line by its author and the place"]);
  });

  const left = (last) =>
    column([["Left column text at", 72], ["its edge, line two", 72], ["line three of it", 72], last]);
  const right = (first, top = 100) =>
    column([first, ["goes on at the edge", 320], ["of the right column", 320], ["to its end.", 320, { width: 50 }]], {
      region: 1,
      top,
    });

  test("a paragraph cut by a column's foot goes on at the next column's top", () => {
    const CASES = [
      ["a full last line, the next column's top line at its edge", ["full to the edge", 72], ["which", 320], 1, 100],
      ["a short last line ends the paragraph", ["short.", 72, { width: 30 }], ["New words", 320], 2, 100],
      ["an indent at the top opens a new one", ["full to the edge", 72], ["Indented", 335], 2, 100],
      ["a region below the columns is a band, not the next column", ["full to the edge", 72], ["Below", 320], 2, 200],
    ];
    for (const [name, last, first, count, top] of CASES) {
      const blocks = texts([...left(last), ...right([first[0], first[1], { ...first[2], width: 150 }], top)]);
      assert.equal(blocks.length, count, `${name}: ${JSON.stringify(blocks)}`);
    }
  });
});
