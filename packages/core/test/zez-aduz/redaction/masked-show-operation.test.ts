import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { isGlyphRedacted, type PdfRect, quadBounds } from "../../../src/zez-aduz/redaction/coverage";
import type { FontMetrics } from "../../../src/zez-aduz/redaction/font-metrics";
import { applyGeometryOperator, createGeometryState } from "../../../src/zez-aduz/redaction/geometry-state";
import { type GlyphBox, layoutShowOperation } from "../../../src/zez-aduz/redaction/glyph-layout";
import { buildMaskedShowOperationSource } from "../../../src/zez-aduz/redaction/masked-show-operation";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { runTool, withTempPdf } from "../support";
import {
  type FontBuilder,
  helveticaFont,
  largestPlacementError,
  layOutPage,
  liberationIdentityH,
  mutoolCharacters,
  textPage,
} from "./glyph-fixtures";

// A is 500 wide, B 600, C 700, every other code 400.
const TABLE_FONT: FontMetrics = {
  bytesPerCode: 1,
  widthOf: (code) => ({ 65: 500, 66: 600, 67: 700 })[code] ?? 400,
  ascent: 800,
  descent: -200,
};

/** The masked source of the last operation of `source`, the glyphs at `removed` taken out. */
function masked(source: string, removed: number[]): string | undefined {
  const operations = parseContentStreamOperations(source);
  const show = operations[operations.length - 1];
  const state = createGeometryState();
  for (const operation of operations.slice(0, -1)) applyGeometryOperator(state, operation, () => TABLE_FONT);
  const glyphs = layoutShowOperation(state, show, latin1BytesToString) as GlyphBox[];
  return buildMaskedShowOperationSource(source, show, glyphs, new Set(removed));
}

test("removed glyphs become TJ gaps of their advance, spacing included, and kept bytes go in hex runs", () => {
  const cases: [string, number[], string][] = [
    ["BT /F1 10 Tf (ABC) Tj", [1], "[<41> -600 <43>] TJ"],
    ["BT /F1 10 Tf (ABC) Tj", [2], "[<4142> -700] TJ"],
    ["BT /F1 10 Tf (ABC) Tj", [0, 1, 2], "[-1800] TJ"],
    ["BT /F1 10 Tf (ABC) Tj", [], "[<414243>] TJ"],
    ["BT /F1 10 Tf 1 Tc 2 Tw (A B) Tj", [1], "[<41> -700 <42>] TJ"],
    ["BT /F1 10 Tf [(AB) 120 (C) -30.123456 (A)] TJ", [1, 2], "[<41> -1210.1235 <41>] TJ"],
    ["BT /F1 10 Tf [(AB) 600 (C)] TJ", [1], "[<41> <43>] TJ"],
    ["BT /F1 10 Tf 0.3 Tc (AB) Tj", [0], "[-530 <42>] TJ"],
    ["BT /F1 12 Tf 0.1 Tc (AB) Tj", [0], "[-508.3333 <42>] TJ"],
    ["BT /F1 10 Tf 14 TL (ABC) '", [0], "T* [-500 <4243>] TJ"],
    ['BT /F1 10 Tf 14 TL 2.50 0.5 (ABC) "', [2], "2.50 Tw 0.5 Tc T* [<4142> -750] TJ"],
  ];
  for (const [source, removed, expected] of cases) assert.equal(masked(source, removed), expected, source);
});

test("no masked source for a zero font size or an operator that shows no text", () => {
  assert.equal(masked("BT /F1 0 Tf (AB) Tj", [0]), undefined);
  assert.equal(masked("BT /F1 0 Tf (AB) Tj", []), "[<4142>] TJ");
  const operation = parseContentStreamOperations("1 0 0 1 5 5 cm")[0];
  assert.equal(buildMaskedShowOperationSource("1 0 0 1 5 5 cm", operation, [], new Set()), undefined);
});

interface MaskedPage {
  before: ReturnType<typeof mutoolCharacters>;
  after: ReturnType<typeof mutoolCharacters>;
  text: string;
  removed: string[];
  /** Positions of the removed glyphs among the page's glyphs that are not spaces. */
  removedAt: number[];
}

/**
 * Lays out the page, masks in every show operation the glyphs the box
 * covers, and renders the rewritten page with mutool and pdftotext.
 */
async function maskUnderBox(content: string, fonts: FontBuilder, box: PdfRect): Promise<MaskedPage> {
  const original = await textPage(content, fonts);
  const { glyphs, shows } = layOutPage(original.pdfDoc);
  let rewritten = "";
  let last = 0;
  let glyphsBefore = 0;
  const removed: string[] = [];
  const removedAt: number[] = [];
  const nonSpaceBefore = (index: number) => glyphs.slice(0, index).filter((glyph) => glyph.text !== " ").length;
  for (const { operation, glyphs: own } of shows) {
    const covered = new Set(own.flatMap((glyph, index) => (isGlyphRedacted(glyph.quad, [box]) ? [index] : [])));
    covered.forEach((index) => {
      removed.push(own[index].text);
      if (own[index].text !== " ") removedAt.push(nonSpaceBefore(glyphsBefore + index));
    });
    glyphsBefore += own.length;
    if (covered.size === 0) continue;
    rewritten +=
      content.slice(last, operation.start) + buildMaskedShowOperationSource(content, operation, own, covered);
    last = operation.end;
  }
  rewritten += content.slice(last);
  const result = await textPage(rewritten, fonts);
  const text = withTempPdf(result.bytes, (path) => runTool("pdftotext", ["-enc", "UTF-8", path, "-"]));
  return { before: mutoolCharacters(original.bytes), after: mutoolCharacters(result.bytes), text, removed, removedAt };
}

/** mutool's characters before the rewrite, less the removed ones, against those after it (spaces aside). */
function assertNeighboursStay(page: MaskedPage): void {
  const withoutSpaces = (list: MaskedPage["before"]) => list.filter((character) => character.text !== " ");
  const expected = withoutSpaces(page.before).filter((_, index) => !page.removedAt.includes(index));
  const error = largestPlacementError(expected, withoutSpaces(page.after));
  assert.ok(error <= 0.01, `a kept glyph moved by ${error}`);
}

describe("a box over glyphs of a real line removes exactly them; the rest stay within 0.01 pt", () => {
  test("one letter of a Helvetica TJ with kerning, and the line after it", async () => {
    const content = "BT /F1 12 Tf 14 TL 50 200 Td [(Secr) -40 (et code)] TJ (next) ' ET";
    const original = await textPage(content, helveticaFont);
    const letter = layOutPage(original.pdfDoc).glyphs[3];
    assert.equal(letter.text, "r");
    const bounds = quadBounds(letter.quad);
    const page = await maskUnderBox(content, helveticaFont, {
      ...bounds,
      left: bounds.left + 0.2,
      right: bounds.right - 0.2,
    });
    assert.deepEqual(page.removed, ["r"]);
    assert.match(page.text, /Sec\s*et code/u);
    assert.doesNotMatch(page.text, /r/u);
    assertNeighboursStay(page);
  });

  test("the middle word of an Identity-H TJ with kerning", async () => {
    const font = liberationIdentityH("Top secret file");
    const hex = font.glyphs.glyphHex;
    const content = `BT /F1 16 Tf 30 250 Td [<${hex("Top")}> -250 <${hex("se")}> 30 <${hex("cret file")}>] TJ ET`;
    const original = await textPage(content, font.build);
    const glyphs = layOutPage(original.pdfDoc).glyphs;
    const word = [3, 4, 5, 6, 7, 8].map((index) => quadBounds(glyphs[index].quad));
    assert.equal([3, 4, 5, 6, 7, 8].map((index) => glyphs[index].text).join(""), "secret");
    const box = { left: word[0].left + 0.5, bottom: word[0].bottom, right: word[5].right - 0.5, top: word[0].top };
    const page = await maskUnderBox(content, font.build, box);
    assert.equal(page.removed.join(""), "secret");
    assert.doesNotMatch(page.text, /s|c|r/u);
    assert.match(page.text, /Top\s+file/u);
    assertNeighboursStay(page);
  });

  test("a box over 25 per cent of a glyph keeps it, over 30 per cent removes it", async () => {
    const content = "BT /F1 40 Tf 50 200 Td (HIM) Tj ET";
    const original = await textPage(content, helveticaFont);
    const h = quadBounds(layOutPage(original.pdfDoc).glyphs[0].quad);
    const width = h.right - h.left;
    for (const [share, removed] of [
      [0.25, []],
      [0.3, ["H"]],
    ] as const) {
      const page = await maskUnderBox(content, helveticaFont, { ...h, right: h.left + width * share });
      assert.deepEqual(page.removed, removed, String(share));
      assert.equal(page.text.trim(), removed.length === 0 ? "HIM" : "IM");
      assertNeighboursStay(page);
    }
  });
});
