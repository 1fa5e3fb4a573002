import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  type PDFObject,
  type PDFRawStream,
} from "../../../src/zez-aduz/streams/pdf-library";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { fileShowsText, inflatedFile } from "../rewrite/rewrite-fixtures";
import { buildTextPdf, identityHLinesPdf, pdftotextPage, textLine } from "../text/text-fixtures";
import { fileHolds, PDFHexString, redact } from "./driver-fixtures";

async function refusalOf(bytes: Uint8Array, redactions: RectRedaction[]): Promise<string> {
  try {
    await redact(bytes, redactions);
  } catch (error) {
    if (error instanceof PdfEngineError) return error.message;
    throw error;
  }
  throw new Error("the redaction was expected to refuse");
}

interface Quad {
  text: string;
  x: number;
  y: number;
}

/** Every character `mutool draw -F stext` reads on a page, with its origin. */
function stextChars(bytes: Uint8Array, page: number): Quad[] {
  const xml = withTempPdf(bytes, (path) =>
    runTool("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, String(page)]),
  );
  return [...xml.matchAll(/<char [^>]*x="([-\d.]+)" y="([-\d.]+)"[^>]*c="([^"]*)"/gu)].map((found) => ({
    x: Number(found[1]),
    y: Number(found[2]),
    text: found[3],
  }));
}

const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });

test("a box over one letter of a Helvetica line leaves a TJ gap; the other letters keep their places", async () => {
  // "Hello" at 100, 700 in 20 pt Helvetica: H 14.44, e 11.12, l 4.44 wide.
  const input = await buildTextPdf([{ contents: textLine(100, 700, "Hello", 20) }]);
  const result = await redact(input, [{ page: 1, boxes: [box(114.6, 695, 10.8, 25)] }]);
  assert.equal(result.engineUsed, "zez-aduz-rect-redact");
  assert.equal(pdftotextPage(result.bytes, 1), "H llo");
  const inflated = inflatedFile(result.bytes);
  assert.match(inflated, /\[\(H\) -556 \(llo\)\] TJ/u);
  assert.equal(fileShowsText(inflated, "Hello"), false);
  const before = stextChars(input, 1).filter((char) => char.text !== "e");
  const after = stextChars(result.bytes, 1).filter((char) => char.text.trim() !== "");
  assert.deepEqual(
    after.map((char) => char.text),
    before.map((char) => char.text),
  );
  after.forEach((char, index) => {
    assert.ok(Math.abs(char.x - before[index].x) <= 0.01 && Math.abs(char.y - before[index].y) <= 0.01, char.text);
  });
  const page = (await PDFDocument.load(result.bytes)).getPage(0).node;
  const contents = page.lookup(PDFName.of("Contents"));
  assert.ok(contents instanceof PDFArray && contents.size() === 3);
  assert.match(inflated, /\nQ\nq\n0 0 0 rg\n114\.6 695 10\.8 25 re\nf\nQ\n/u);
  assertQpdfCheckPasses(result.bytes);
});

test("a form drawn on two pages is cloned only where a box covers it; the old name stays while drawn", async () => {
  const forms = { Footer: { content: "BT /F1 12 Tf 72 40 Td (Secret footer) Tj ET" } };
  const input = await buildTextPdf([{ contents: "/Footer Do\n" }, { contents: "/Footer Do\n" }], forms);
  // "Secret" runs from 72 to 106.7 at 12 pt.
  const secretBox = box(70, 35, 38, 20);
  const first = await redact(input, [{ page: 1, boxes: [secretBox] }]);
  assert.deepEqual([pdftotextPage(first.bytes, 1), pdftotextPage(first.bytes, 2)], ["footer", "Secret footer"]);
  const both = await redact(input, [
    { page: 1, boxes: [secretBox] },
    { page: 2, boxes: [secretBox] },
  ]);
  assert.deepEqual([pdftotextPage(both.bytes, 1), pdftotextPage(both.bytes, 2)], ["footer", "footer"]);
  assert.equal(fileShowsText(inflatedFile(both.bytes), "Secret"), false);
  const xObjectNames = async (bytes: Uint8Array) =>
    (await PDFDocument.load(bytes)).getPages().map((page) => {
      const resources = page.node.lookup(PDFName.of("Resources"), PDFDict);
      return resources
        .lookup(PDFName.of("XObject"), PDFDict)
        .keys()
        .map((key) => key.decodeText());
    });
  // Each page has its own XObject dictionary: a clone's old name goes once nothing draws it.
  const [firstPage, secondPage] = await xObjectNames(first.bytes);
  assert.match(firstPage.join(), /^Footer-\d{1,10}$/u);
  assert.deepEqual(secondPage, ["Footer"]);
  assert.ok((await xObjectNames(both.bytes)).every((list) => list.length === 1 && list[0].startsWith("Footer-")));
});

test("a form drawn twice on a page, a box over the second drawing only, is cloned for that drawing", async () => {
  const forms = { Stamp: { content: "BT /F1 12 Tf 0 0 Td (Stamp) Tj ET" } };
  const input = await buildTextPdf(
    [{ contents: "q 1 0 0 1 100 700 cm /Stamp Do Q q 1 0 0 1 100 500 cm /Stamp Do Q\n" }],
    forms,
  );
  const result = await redact(input, [{ page: 1, boxes: [box(95, 495, 50, 20)] }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Stamp");
  const chars = stextChars(result.bytes, 1).filter((char) => char.text === "S");
  assert.deepEqual(
    chars.map((char) => Math.round(792 - char.y)),
    [700],
  );
});

test("a content stream shared by two pages is rewritten for the boxed page only", async () => {
  const input = await buildTextPdf([{ contents: textLine(72, 700, "Shared words") }, { contents: "" }]);
  const pdfDoc = await PDFDocument.load(input);
  const [one, two] = pdfDoc.getPages();
  two.node.set(PDFName.of("Contents"), one.node.get(PDFName.of("Contents")) as PDFObject);
  // And one slot of a /Contents array shared by both.
  const shared = await pdfDoc.save({ useObjectStreams: false });
  const result = await redact(shared, [{ page: 2, boxes: [box(70, 695, 45, 20)] }]);
  assert.deepEqual([pdftotextPage(result.bytes, 1), pdftotextPage(result.bytes, 2)], ["Shared words", "words"]);
  const arrayDoc = await PDFDocument.load(input);
  const [first, second] = arrayDoc.getPages();
  const array = arrayDoc.context.register(arrayDoc.context.obj([first.node.get(PDFName.of("Contents"))]));
  first.node.set(PDFName.of("Contents"), array);
  second.node.set(PDFName.of("Contents"), array);
  const arrayResult = await redact(await arrayDoc.save({ useObjectStreams: false }), [
    { page: 1, boxes: [box(70, 695, 45, 20)] },
  ]);
  assert.deepEqual(
    [pdftotextPage(arrayResult.bytes, 1), pdftotextPage(arrayResult.bytes, 2)],
    ["words", "Shared words"],
  );
});

test("an annotation under a box goes with its popup and replies, a widget leaves the form, a link beside stays", async () => {
  const input = await buildTextPdf([{ contents: textLine(72, 700, "Name field") }]);
  const pdfDoc = await PDFDocument.load(input);
  const { context } = pdfDoc;
  const page = pdfDoc.getPage(0);
  const note = context.nextRef();
  const popup = context.register(
    context.obj({ Type: "Annot", Subtype: "Popup", Rect: [400, 400, 500, 500], Parent: note }),
  );
  context.assign(
    note,
    context.obj({
      Type: "Annot",
      Subtype: "Text",
      Rect: [90, 720, 70, 690],
      Popup: popup,
      Contents: PDFName.of("NoteSecret"),
    }),
  );
  const reply = context.register(
    context.obj({ Type: "Annot", Subtype: "Text", Rect: [300, 300, 320, 320], IRT: note }),
  );
  // The widget shows its value through its appearance, as a filled field does.
  const font = page.node
    .lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("Font"), PDFDict)
    .get(PDFName.of("F1"));
  const appearance = context.register(
    context.flateStream("/Tx BMC BT /F1 4 Tf 1 4 Td (FieldSecret) Tj ET EMC", {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 28, 15],
      Resources: { Font: { F1: font } },
    } as never),
  );
  const field = context.register(
    context.obj({
      FT: "Tx",
      T: PDFName.of("Name"),
      V: PDFName.of("FieldSecret"),
      Subtype: "Widget",
      Type: "Annot",
      Rect: [72, 690, 100, 705],
      AP: { N: appearance },
    } as never),
  );
  const link = context.register(context.obj({ Type: "Annot", Subtype: "Link", Rect: [200, 600, 260, 620] }));
  page.node.set(PDFName.of("Annots"), context.obj([note, popup, reply, field, link]));
  pdfDoc.catalog.set(PDFName.of("AcroForm"), context.obj({ Fields: [field] }));
  const annotated = await pdfDoc.save({ useObjectStreams: false });
  const extracted = (bytes: Uint8Array) => [
    pdftotextPage(bytes, 1),
    stextChars(bytes, 1)
      .map((char) => char.text)
      .join(""),
  ];
  assert.ok(
    extracted(annotated).every((found) => found.includes("FieldSecret")),
    "both extractors read the field first",
  );
  const result = await redact(annotated, [{ page: 1, boxes: [box(70, 690, 30, 20)] }]);
  assert.ok(
    extracted(result.bytes).every((found) => !found.includes("FieldSecret")),
    "nor after",
  );
  const output = await PDFDocument.load(result.bytes);
  const annots = output.getPage(0).node.lookup(PDFName.of("Annots"), PDFArray);
  const subtypes = annots
    .asArray()
    .map((ref) => (output.context.lookup(ref) as PDFDict).get(PDFName.of("Subtype"))?.toString());
  assert.deepEqual(subtypes, ["/Link"]);
  const fields = output.catalog.lookup(PDFName.of("AcroForm"), PDFDict).lookup(PDFName.of("Fields"), PDFArray);
  assert.equal(fields.size(), 0);
  const inflated = inflatedFile(result.bytes);
  assert.equal(inflated.includes("NoteSecret") || inflated.includes("FieldSecret"), false);
  assert.equal(pdftotextPage(result.bytes, 1), "field");
});

test("refusals name their reason and nothing is answered", async () => {
  const input = await buildTextPdf([{ contents: textLine(72, 700, "Hello") }]);
  assert.equal(
    await refusalOf(input, [{ page: 4, boxes: [box(0, 0, 10, 10)] }]),
    "Page 4 is out of bounds for zez-aduz rectangle redaction.",
  );
  const xfaDoc = await PDFDocument.load(input);
  xfaDoc.catalog.set(PDFName.of("AcroForm"), xfaDoc.context.obj({ Fields: [], XFA: [] }));
  assert.equal(
    await refusalOf(await xfaDoc.save(), [{ page: 1, boxes: [box(0, 0, 10, 10)] }]),
    "XFA/hybrid forms are not supported by zez-aduz rectangle redaction yet.",
  );
  const unchanged = await redact(input, [{ page: 1, boxes: [box(0, 0, 0, 10)] }]);
  assert.deepEqual(unchanged.bytes, input);
});

test("an Identity-H TJ with kerning keeps every unboxed glyph in place", async () => {
  const source = await PDFDocument.load(await identityHLinesPdf(["Kerning"]));
  const page = source.getPage(0);
  const contents = page.node.lookup(PDFName.of("Contents")) as PDFRawStream;
  const text = latin1BytesToString(decodePdfStreamBytes(contents));
  const hex = /<([0-9a-f]+)> Tj/u.exec(text)?.[1] ?? "";
  const glyphs = hex.match(/.{4}/gu) ?? [];
  assert.equal(glyphs.length, 7);
  const kerned = `[<${glyphs[0]}> -120 <${glyphs[1]}${glyphs[2]}> 80 <${glyphs.slice(3).join("")}>] TJ`;
  page.node.set(
    PDFName.of("Contents"),
    source.context.register(source.context.flateStream(text.replace(/<[0-9a-f]+> Tj/u, kerned))),
  );
  const input = await source.save({ useObjectStreams: false });
  const before = stextChars(input, 1).filter((char) => char.y < 100);
  assert.deepEqual(before.map((char) => char.text).join(""), "Kerning");
  // Box over "r" (the third glyph) only.
  const r = before[2];
  const result = await redact(input, [{ page: 1, boxes: [box(r.x + 1, 300 - r.y - 4, 4, 12)] }]);
  const after = stextChars(result.bytes, 1).filter((char) => char.y < 100 && char.text.trim() !== "");
  const expected = before.filter((_, index) => index !== 2);
  assert.deepEqual(
    after.map((char) => char.text),
    expected.map((char) => char.text),
  );
  after.forEach((char, index) => {
    assert.ok(Math.abs(char.x - expected[index].x) <= 0.01 && Math.abs(char.y - expected[index].y) <= 0.01, char.text);
  });
  assert.doesNotMatch(pdftotextPage(result.bytes, 1), /Kerning/u);
});

test("ActualText around a removed word is cut from the BDC, from its structure element and from a shared list", async () => {
  const content =
    "/Span <</Lang (en) /ActualText (Secret word) /MCID 0>> BDC\n" +
    textLine(72, 700, "Secret") +
    "EMC\n" +
    textLine(72, 600, "Public");
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents: content }]));
  const { context } = pdfDoc;
  const page = pdfDoc.getPage(0);
  const root = context.nextRef();
  const element = context.register(
    context.obj({
      Type: "StructElem",
      S: "Span",
      P: root,
      Pg: page.ref,
      K: 0,
      Alt: PDFHexString.fromText("Secret alt"),
    }),
  );
  context.assign(root, context.obj({ Type: "StructTreeRoot", K: [element] }));
  pdfDoc.catalog.set(PDFName.of("StructTreeRoot"), root);
  pdfDoc.catalog.set(PDFName.of("MarkInfo"), context.obj({ Marked: true }));
  const result = await redact(await pdfDoc.save({ useObjectStreams: false }), [
    { page: 1, boxes: [box(70, 695, 50, 20)] },
  ]);
  assert.equal(pdftotextPage(result.bytes, 1), "Public");
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileHolds(inflated, "Secret"), false);
  assert.match(inflated, /\/Span <<\/Lang \(en\) \s*\/MCID 0>> BDC/u);

  const named = await PDFDocument.load(
    await buildTextPdf([{ contents: `/Span /P0 BDC\n${textLine(72, 700, "Secret")}EMC\n` }]),
  );
  const resources = named.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(PDFName.of("Properties"), named.context.obj({ P0: { ActualText: PDFHexString.fromText("Secret") } }));
  // A shared list is not edited for one use: the BDC names a copy without
  // the text, and the list itself goes once nothing marks with it.
  const fromShared = await redact(await named.save(), [{ page: 1, boxes: [box(70, 695, 50, 20)] }]);
  const sharedInflated = inflatedFile(fromShared.bytes);
  assert.equal(fileHolds(sharedInflated, "Secret"), false);
  assert.match(sharedInflated, /\/Span \/P0_plain BDC/u);
});
