import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import type { RedactionShowOperation } from "../../../src/zez-aduz/redaction/content-analysis";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import type { Quad } from "../../../src/zez-aduz/redaction/matrix";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import { alignTextShowOperationsToItems } from "../../../src/zez-aduz/redaction/text-item-alignment";
import {
  buildTextItemRedactionPlan,
  findUnreadableTextUnderBoxes,
  UNREADABLE_TEXT_SENTENCE,
} from "../../../src/zez-aduz/redaction/text-item-plan";
import {
  approximateCharacterQuads,
  type PageTextItem,
  toPageTextItem,
  toPdfJsTextQuad,
} from "../../../src/zez-aduz/redaction/text-item-quads";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { openInNode, pdftotextPage } from "../text/text-fixtures";

const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });
const rect = (left: number, bottom: number, right: number, top: number) => ({ left, bottom, right, top });
const redact = (bytes: Uint8Array, redactions: RectRedaction[]) =>
  redactPdfRectanglesStructurallyWithPdfJs(bytes, redactions, openInNode);

/** A page of DejaVu Sans text as a TrueType font without /Widths: no glyph positions of its own, pdf.js reads the font program. */
async function trueTypeWithoutWidths(content: string): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const program = readFileSync(DEJAVU_SANS);
  const descriptor = context.register(
    context.obj({
      Type: "FontDescriptor",
      FontName: "DejaVuSans",
      Flags: 32,
      FontBBox: [-1021, -463, 1793, 1232],
      ItalicAngle: 0,
      Ascent: 928,
      Descent: -236,
      CapHeight: 729,
      StemV: 80,
      FontFile2: context.register(context.flateStream(program, { Length1: program.length })),
    }),
  );
  const font = context.register(
    context.obj({
      Type: "Font",
      Subtype: "TrueType",
      BaseFont: "DejaVuSans",
      Encoding: "WinAnsiEncoding",
      FontDescriptor: descriptor,
    }),
  );
  const page = pdfDoc.addPage([400, 200]);
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(content)));
  page.node.set(PDFName.of("Resources"), context.obj({ Font: { F1: font } }));
  return pdfDoc.save({ useObjectStreams: false });
}

/** Every non-space character `mutool draw -F stext` reads on page 1, with its origin. */
function mutoolChars(bytes: Uint8Array): { text: string; x: number; y: number }[] {
  const xml = withTempPdf(bytes, (path) => runTool("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"]));
  return [...xml.matchAll(/<char [^>]*x="([-\d.]+)" y="([-\d.]+)"[^>]*c="([^"]*)"/gu)]
    .map((found) => ({ x: Number(found[1]), y: Number(found[2]), text: found[3] }))
    .filter((char) => char.text.trim() !== "");
}

test("TrueType text without /Widths is redacted by its pdf.js items: covered letters leave pdftotext and mutool, the rest stays", async () => {
  // 20 pt DejaVu Sans: "Secret" runs from 50 to 114.36, " code" on to 156.72.
  const input = await trueTypeWithoutWidths("BT /F1 20 Tf 50 100 Td (Secret code) Tj 0 -40 Td (Public line) Tj ET");
  const before = mutoolChars(input);
  const result = await redact(input, [{ page: 1, boxes: [box(45, 92, 70, 28)] }]);
  assertQpdfCheckPasses(result.bytes);
  assert.equal(pdftotextPage(result.bytes, 1).replace(/\s+/gu, " ").trim(), "code Public line");
  const after = mutoolChars(result.bytes);
  const kept = before.filter((char) => char.y !== 100 || char.x > 115);
  assert.deepEqual(after.map((char) => char.text).join(""), "codePublicline");
  // The gap is as wide as the program's advances; viewers round those a little differently.
  after.forEach((char, index) => {
    assert.ok(
      Math.abs(char.x - kept[index].x) < 0.1 && Math.abs(char.y - kept[index].y) < 0.01,
      `${char.text} ${char.x}`,
    );
  });
  const whole = await redact(input, [{ page: 1, boxes: [box(40, 50, 200, 15)] }]);
  assert.equal(pdftotextPage(whole.bytes, 1).replace(/\s+/gu, " ").trim(), "Secret code");
});

test("item quads carry a quarter-height descent; character quads split the item by weights", () => {
  const quad = toPdfJsTextQuad({ transform: [10, 0, 0, 10, 100, 50], width: 40, height: 10 });
  assert.deepEqual(quad, [
    { x: 100, y: 47.5 },
    { x: 140, y: 47.5 },
    { x: 140, y: 60 },
    { x: 100, y: 60 },
  ]);
  const turned = toPdfJsTextQuad({ transform: [0, 10, -10, 0, 0, 0], width: 20, height: 8 });
  assert.deepEqual(
    turned.map((point) => [Math.round(point.x * 1e9) / 1e9, Math.round(point.y * 1e9) / 1e9]),
    [
      [2, 0],
      [2, 20],
      [-8, 20],
      [-8, 0],
    ],
  );
  assert.deepEqual(toPdfJsTextQuad({}), [
    { x: 0, y: 0 },
    { x: 0, y: 0 },
    { x: 0, y: 0 },
    { x: 0, y: 0 },
  ]);
  assert.equal(toPageTextItem({ str: "", transform: [1, 0, 0, 1, 0, 0] }), undefined);
  // Weights i 0.55, space 0.45, W 1.35, a 1, A 1.05: 4.4 in all over 44 points.
  const characters = approximateCharacterQuads("i WaA", quad);
  const edges = characters.map((character) => [character[0].x, character[1].x].map((x) => Math.round(x * 1000) / 1000));
  assert.deepEqual(edges, [
    [100, 105],
    [105, 109.091],
    [109.091, 121.364],
    [121.364, 130.455],
    [130.455, 140],
  ]);
  assert.deepEqual(characters[2][3], { x: 109.0909090909091, y: 60 });
});

test("item plans: untouched, fully covered within the margin, partly covered by every character meeting a box", () => {
  const item = toPageTextItem({ str: "Hello you", transform: [10, 0, 0, 10, 100, 50], width: 45, height: 10 })!;
  const cases: [string, ReturnType<typeof rect>[], string, boolean, boolean][] = [
    ["clear", [rect(0, 0, 50, 50)], "Hello you", false, false],
    ["whole within 0.501", [rect(99.6, 47.1, 145.4, 60.4)], "         ", true, false],
    // "H" spans 100-105.33; a box from 105.3 still meets it with area, so it goes too.
    ["edge character", [rect(105.3, 40, 106, 70)], " ello you", false, true],
    ["touching only", [rect(90, 40, 100, 70)], "Hello you", false, false],
    ["the second word", [rect(131, 40, 150, 70)], "Hello    ", false, true],
  ];
  for (const [label, rects, replacement, fully, partly] of cases) {
    const plan = buildTextItemRedactionPlan(item, rects);
    assert.deepEqual(
      [plan.replacementText, plan.fullyCovered, plan.partiallyCovered],
      [replacement, fully, partly],
      label,
    );
  }
});

const unitQuad = (left: number, right: number): Quad => [
  { x: left, y: 0 },
  { x: right, y: 0 },
  { x: right, y: 10 },
  { x: left, y: 10 },
];
const show = (text: string, approx?: Quad): RedactionShowOperation => ({
  streamPlanIndex: 0,
  operationIndex: 0,
  text,
  charSpacing: 0,
  wordSpacing: 0,
  fontSize: 10,
  ...(approx ? { approxQuad: approx } : {}),
});
const item = (text: string, left = 0, right = 10): PageTextItem => ({
  text,
  quad: unitQuad(left, right),
  rect: rect(left, 0, right, 10),
});

test("alignment groups operations and items by their text without whitespace, and names where it parts ways", () => {
  const shows = ["Hel", "lo", " ", "wor", "ld", "again"].map((text) => show(text));
  const items = ["Hello world", "again"].map((text) => item(text));
  assert.deepEqual(alignTextShowOperationsToItems(shows, items, new Set([1])), [
    { showIndexes: [0, 1, 2, 3, 4], itemIndexes: [0] },
    { showIndexes: [5], itemIndexes: [1] },
  ]);
  assert.deepEqual(alignTextShowOperationsToItems(shows, items, new Set([0])), [
    { showIndexes: [0, 1, 2, 3, 4], itemIndexes: [0] },
  ]);
  assert.equal(
    alignTextShowOperationsToItems([show("Hello"), show("there")], [item("Hello"), item("thorn")], new Set([1])),
    'zez-aduz redaction could not align text near show op 2 ("there") and text item 2 ("thorn").',
  );
  assert.equal(
    alignTextShowOperationsToItems([show("Hello")], [item("Hello"), item("more")], new Set([1])),
    "zez-aduz redaction exhausted alignment early: matched 1/1 show operations and 1/2 text items.",
  );
  assert.deepEqual(
    alignTextShowOperationsToItems([show("ab"), show(" ")], [item("a"), item("b"), item(" ")], new Set([2])),
    [{ showIndexes: [0], itemIndexes: [0, 1] }],
  );
  assert.equal(
    alignTextShowOperationsToItems([show("Hel"), show("XYZ")], [item("Hello")], new Set(), new Set([1])),
    'zez-aduz redaction could not align text near show op 1 ("HelXYZ") and text item 1 ("Hello").',
  );
});

test("unplaced text under a box must show text through its font and overlap readable items", () => {
  const target = [rect(0, 0, 10, 10)];
  const readable = [item("Name: John", -50, 30)];
  assert.equal(findUnreadableTextUnderBoxes([show("", unitQuad(0, 20))], readable, target), UNREADABLE_TEXT_SENTENCE);
  assert.equal(
    findUnreadableTextUnderBoxes([show("John", unitQuad(0, 20))], [item("   ", 0, 20)], target),
    UNREADABLE_TEXT_SENTENCE,
  );
  assert.equal(findUnreadableTextUnderBoxes([show("John", unitQuad(0, 20))], readable, target), undefined);
  assert.equal(findUnreadableTextUnderBoxes([show("far", unitQuad(100, 120))], [], target), undefined);
});

test("text pdf.js does not extract is refused even when readable items share its line", async () => {
  // pdf.js is shown a file whose line holds only "Secret": " code" stands for text it cannot read.
  const input = await trueTypeWithoutWidths("BT /F1 20 Tf 50 100 Td (Secret code) Tj ET");
  const readOnlySecret = await trueTypeWithoutWidths("BT /F1 20 Tf 50 100 Td (Secret) Tj ET");
  const opener: typeof openInNode = (_data, options) => openInNode(readOnlySecret, options);
  await assert.rejects(
    redactPdfRectanglesStructurallyWithPdfJs(input, [{ page: 1, boxes: [box(120, 92, 40, 28)] }], opener),
    (error) =>
      error instanceof PdfEngineError &&
      error.message ===
        "Page 1 is unsupported: zez-aduz redaction could not align" +
          ' text near show op 1 ("Secretcode") and text item 1 ("Secret").',
  );
});

test("the redacted file's items are checked as they were planned: any character meeting a box, or an item wholly inside one", async () => {
  const { findTextItemStillUnderBoxes } = await import("../../../src/zez-aduz/redaction/text-item-plan");
  const line = (text: string, x: number, width: number) =>
    toPageTextItem({ str: text, transform: [10, 0, 0, 10, x, 50], width, height: 10 })!;
  const target = [rect(100, 40, 120, 70)];
  // "Hello you" from 100 to 145: by their weights "H" to "o" reach 124.6, so they meet the box.
  assert.equal(findTextItemStillUnderBoxes([line("Hello you", 100, 45)], target)?.text, "Hello you");
  // Blanked there, its "y" starts at 121.3 by the weights of the spaces: it passes, as do items clear of the box and blank ones.
  assert.equal(
    findTextItemStillUnderBoxes([line("      you", 100, 45), line("far", 200, 15), line("   ", 105, 10)], target),
    undefined,
  );
  assert.equal(findTextItemStillUnderBoxes([line("x", 110, 5)], target)?.text, "x");
});
