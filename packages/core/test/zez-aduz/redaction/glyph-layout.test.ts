import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import type { FontMetrics } from "../../../src/zez-aduz/redaction/font-metrics";
import { applyGeometryOperator, createGeometryState } from "../../../src/zez-aduz/redaction/geometry-state";
import {
  estimateShowExtent,
  layoutShowOperation,
  measureShowOperation,
} from "../../../src/zez-aduz/redaction/glyph-layout";
import { quadBounds } from "../../../src/zez-aduz/redaction/coverage";
import type { Quad } from "../../../src/zez-aduz/redaction/matrix";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import type { PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import {
  type FontBuilder,
  helveticaFont,
  largestPlacementError,
  layOutPage,
  liberationIdentityH,
  mutoolCharacters,
  textPage,
} from "./glyph-fixtures";

const TOLERANCE = 0.01;

/** A Type3 font /F1 whose glyphs a and b are squares, 0.5 and 0.25 em wide through a 1/2000 matrix. */
const type3Font: FontBuilder = async (pdfDoc: PDFDocument) => {
  const { context } = pdfDoc;
  const square = (size: number) =>
    context.register(context.flateStream(`${size * 2} 0 0 0 ${size * 2} 1400 d1 0 0 ${size * 2} 1400 re f`));
  return {
    F1: context.register(
      context.obj({
        Type: "Font",
        Subtype: "Type3",
        FontBBox: [0, -200, 1000, 1400],
        FontMatrix: [0.0005, 0, 0, 0.0005, 0, 0],
        FirstChar: 97,
        LastChar: 98,
        Widths: [1000, 500],
        Encoding: { Type: "Encoding", Differences: [97, "a", "b"] },
        CharProcs: { a: square(500), b: square(250) },
        Resources: {},
      }),
    ),
  };
};

describe("layoutShowOperation places every glyph where mutool finds it", () => {
  const identityH = liberationIdentityH("Wave, AT!");
  const cases: { name: string; content: string; fonts: FontBuilder }[] = [
    {
      name: "a Helvetica TJ line with kerning",
      content: "BT /F1 12 Tf 1 0 0 1 50 200 Tm [(AV) -120 (oid) 250 (x) -1000.5 (W)] TJ ET",
      fonts: helveticaFont,
    },
    {
      name: "Helvetica with Tc, Tw, Tz, a rise, T* and both quote operators",
      content: "BT /F1 10 Tf 14 TL 40 300 Td 1.5 Tc 4 Tw 80 Tz 2 Ts (a b c) Tj T* (d e) Tj (f g) ' 6 0.5 (h i) \" ET",
      fonts: helveticaFont,
    },
    {
      name: "an Identity-H TJ with kerning (Liberation Sans)",
      content: "",
      fonts: identityH.build,
    },
    {
      name: "a rotated text matrix under a scaling cm",
      content:
        "q 1.5 0 0 1.5 10 -20 cm BT /F1 9 Tf 0.866025 0.5 -0.5 0.866025 120 80 Tm [(Tilted) -300 (line)] TJ ET Q",
      fonts: helveticaFont,
    },
    {
      name: "a Type3 font measured through its FontMatrix",
      content: "BT /F1 20 Tf 60 150 Td [(ab) -250 (ba)] TJ 1 Tc (aab) Tj ET",
      fonts: type3Font,
    },
  ];
  cases[2].content = `BT /F1 16 Tf 30 250 Td [<${identityH.glyphs.glyphHex("Wave")}> -80 <${identityH.glyphs.glyphHex(",")}> 420 <${identityH.glyphs.glyphHex(
    " AT!",
  )}>] TJ ET`;
  for (const { name, content, fonts } of cases) {
    test(name, async () => {
      const { bytes, pdfDoc } = await textPage(content, fonts);
      const ours = layOutPage(pdfDoc).characters;
      const theirs = mutoolCharacters(bytes);
      // mutool adds a space of its own where a gap looks like one.
      const drop = ours.length !== theirs.length;
      const glyphsOf = (list: typeof ours) => (drop ? list.filter((character) => character.text !== " ") : list);
      assert.ok(glyphsOf(ours).length >= 4);
      const error = largestPlacementError(glyphsOf(ours), glyphsOf(theirs));
      assert.ok(error <= TOLERANCE, `off by ${error}`);
    });
  }
});

const WIDE_FONT: FontMetrics = {
  bytesPerCode: 1,
  widthOf: (code) => (code === 0x3f ? undefined : 500),
  ascent: 800,
  descent: -200,
};

function laidOut(source: string, metrics: FontMetrics | null = WIDE_FONT) {
  const state = createGeometryState();
  const operations = parseContentStreamOperations(source);
  const show = operations.pop();
  for (const operation of operations) applyGeometryOperator(state, operation, () => metrics ?? undefined);
  return { state, glyphs: layoutShowOperation(state, show!, latin1BytesToString), show: show! };
}

test("a glyph box carries its operand, bytes, text, TJ advance and whitespace flag", () => {
  const { glyphs } = laidOut("BT /F1 10 Tf 2 Tc 3 Tw [(a ) -50 (b)] TJ");
  assert.deepEqual(
    glyphs?.map(({ operandIndex, byteStart, byteEnd, text, advanceTj, whitespace }) => ({
      operandIndex,
      byteStart,
      byteEnd,
      text,
      advanceTj,
      whitespace,
    })),
    [
      { operandIndex: 1, byteStart: 0, byteEnd: 1, text: "a", advanceTj: 700, whitespace: false },
      { operandIndex: 1, byteStart: 1, byteEnd: 2, text: " ", advanceTj: 1000, whitespace: true },
      { operandIndex: 3, byteStart: 0, byteEnd: 1, text: "b", advanceTj: 700, whitespace: false },
    ],
  );
  const zeroSize = laidOut("BT /F1 0 Tf (a) Tj").glyphs;
  assert.ok(Number.isNaN(zeroSize?.[0].advanceTj));
});

test("a layout is unknown without metrics, for a code without width, or for a string cut mid-code", () => {
  assert.equal(laidOut("BT /F1 10 Tf (a) Tj", null).glyphs, undefined);
  assert.equal(laidOut("BT /F1 10 Tf (a?b) Tj").glyphs, undefined);
  assert.equal(laidOut("BT (a) Tj").glyphs, undefined);
  const twoByte: FontMetrics = { ...WIDE_FONT, bytesPerCode: 2 };
  assert.equal(laidOut("BT /F1 10 Tf <00410042> Tj", twoByte).glyphs?.length, 2);
  assert.equal(laidOut("BT /F1 10 Tf <004100> Tj", twoByte).glyphs, undefined);
  assert.equal(laidOut('BT /F1 10 Tf /x 2 (ab) "').glyphs, undefined);
});

test("the extent estimate runs from the line start past a generous advance and holds the real glyphs", async () => {
  const content = "BT /F1 12 Tf 14 TL 50 200 Td (lead ) Tj (Wide WWW text) Tj ET";
  const { bytes } = await textPage(content, helveticaFont);
  const state = createGeometryState();
  const operations = parseContentStreamOperations(content);
  for (const operation of operations.slice(0, 4)) applyGeometryOperator(state, operation, () => undefined);
  estimateShowExtent(state, operations[4]);
  const second = quadBounds(estimateShowExtent(state, operations[5]));
  assert.equal(second.left, 50);
  assert.ok(Math.abs(second.bottom - (200 - 3.6)) < 1e-9 && Math.abs(second.top - (200 + 13.2)) < 1e-9);
  // Advanced by 5 + 13 bytes of a full 12 pt each.
  assert.ok(Math.abs(state.textMatrix[4] - (50 + 18 * 12)) < 1e-9);
  for (const character of mutoolCharacters(bytes)) {
    const end = character.origin.x + character.advance.x;
    assert.ok(character.origin.x >= second.left && end <= second.right, character.text);
  }
});

test("the extent estimate starts where the operation starts after a move, counts TJ numbers and the em of the font matrix", () => {
  const bounds = (content: string, emScale = 1) => {
    const state = createGeometryState();
    const operations = parseContentStreamOperations(content);
    let last;
    for (const operation of operations) {
      if (operation.operator === "Tj" || operation.operator === "TJ")
        last = quadBounds(estimateShowExtent(state, operation));
      else applyGeometryOperator(state, operation, () => undefined);
      if (operation.operator === "Tf") state.graphics.emScale = emScale;
    }
    return last!;
  };
  const cases: [string, string, number, { left: number; right: number; top?: number }][] = [
    // Each byte a 10 pt em: (ab) reaches 70; the move puts (c) at 100, not back at the line start.
    ["a move between operations", "BT /F1 10 Tf 50 0 Td (ab) Tj 50 0 Td (c) Tj ET", 1, { left: 100, right: 110 }],
    ["a run without moves", "BT /F1 10 Tf 50 0 Td (ab) Tj (c) Tj ET", 1, { left: 50, right: 80 }],
    ["a TJ moving right", "BT /F1 10 Tf 50 0 Td [(a) -3000 (b)] TJ ET", 1, { left: 50, right: 100 }],
    ["a TJ moving left", "BT /F1 10 Tf 50 0 Td [(a) 2000 (b)] TJ ET", 1, { left: 30, right: 70 }],
    ["a font matrix ten times the usual", "BT /F1 10 Tf 50 0 Td (ab) Tj ET", 10, { left: 50, right: 250, top: 110 }],
  ];
  for (const [label, content, emScale, expected] of cases) {
    const found = bounds(content, emScale);
    assert.ok(
      Math.abs(found.left - expected.left) < 1e-9 && Math.abs(found.right - expected.right) < 1e-9,
      `${label}: ${found.left}..${found.right}`,
    );
    if (expected.top !== undefined) assert.ok(Math.abs(found.top - expected.top) < 1e-9, `${label}: top ${found.top}`);
  }
});

test("measuring an operation gives the bounds of its laid-out glyphs and moves the state the same way", () => {
  const sources = [
    "BT /F1 10 Tf 2 Tc 3 Tw 40 50 Td [(a b) -250.5 (c) 1200 (dd)] TJ",
    "q 0.5 0.2 -0.3 1.5 10 20 cm BT /F1 12 Tf 0.866 0.5 -0.5 0.866 120 80 Tm 70 Tz 3 Ts (tilted) Tj",
    "BT /F1 -9 Tf 14 TL 2 0 0 -1 300 400 Tm (flipped) '",
    'BT /F1 10 Tf 14 TL 1 0 0 1 5 5 Tm 4 0.5 (quoted) "',
  ];
  for (const source of sources) {
    const measuredState = createGeometryState();
    const operations = parseContentStreamOperations(source);
    const show = operations.pop()!;
    for (const operation of operations) applyGeometryOperator(measuredState, operation, () => WIDE_FONT);
    const bounds = measureShowOperation(measuredState, show);
    const { state, glyphs } = laidOut(source);
    assert.ok(bounds && glyphs && glyphs.length > 3, source);
    const expected = quadBounds(glyphs.flatMap((glyph) => glyph.quad) as unknown as Quad);
    for (const side of ["left", "bottom", "right", "top"] as const) {
      assert.ok(
        Math.abs(bounds[side] - expected[side]) < 1e-9,
        `${source}: ${side} ${bounds[side]} against ${expected[side]}`,
      );
    }
    assert.deepEqual(measuredState.textMatrix, state.textMatrix, source);
    assert.deepEqual(measuredState.graphics, state.graphics, source);
  }
  assert.equal(measureShowOperation(createGeometryState(), parseContentStreamOperations("BT (a) Tj")[1]), undefined);
});
