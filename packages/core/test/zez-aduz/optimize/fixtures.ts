// Generated PDFs for the content-stream tests, built with the PDF library
// and saved without object streams, so that every stream is stored as the
// fixture wrote it.

import { deflateSync } from "node:zlib";
import { PDFDocument, PDFName, type PDFDict, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import * as pdfLibNamespace from "pdf-lib-plus-encrypt";
import { pathHeavyContent } from "./support";

const LETTER: [number, number] = [612, 792];
// Node sees the library's CommonJS build, whose names sit on its default export.
const { PDFString } = (
  typeof pdfLibNamespace.PDFString === "function" ? pdfLibNamespace : Reflect.get(pdfLibNamespace, "default")
) as typeof pdfLibNamespace;

async function save(pdfDoc: PDFDocument): Promise<Uint8Array> {
  return new Uint8Array(await pdfDoc.save({ useObjectStreams: false }));
}

function setResources(pdfDoc: PDFDocument, page: PDFDict, entries: Record<string, unknown>): void {
  page.set(PDFName.of("Resources"), pdfDoc.context.obj(entries as never));
}

// Sloppy but valid drawing text: padded numbers, double spaces and comments,
// which the canonical writer removes.
const PAGE_ONE_TEXT = [
  "% page one",
  "q  1.000 0.000 0.000 1.000 0.000 0.000 cm",
  "0.800  0.100 0.100 rg   72.000 600.000 200.000 80.000 re f",
  "0 g BT /F1 24.000 Tf 72.000 720.000 Td (Optimised content streams) Tj ET",
  "BT /F1 12.000 Tf 72.000 700.000 Td 14.000 TL (Every line of text must survive) Tj T* (byte for byte.) Tj ET",
  "q 1.000 0 0 1.000 300.000 400.000 cm /Fm1 Do Q",
  "0.000 0.000 1.000 RG 2.000 w 72.000 560.000 m 540.000 560.000 l 540.000 520.000 300.000 500.000 72.000 520.000 c S",
  "Q",
].join("\n");

const FORM_TEXT = [
  "% a badge",
  "0.100 0.500 0.100 rg 0.000 0.000 120.000 60.000 re f",
  "BT /F1 14.000 Tf 1.000 1.000 1.000 rg 10.000 24.000 Td (Form text) Tj ET",
].join("\n");

/**
 * Three pages with text in a standard font:
 * 1. an unfiltered content stream that draws a Form XObject (unfiltered,
 *    with /Matrix and /BBox), a link annotation with an URI and a square
 *    annotation with an appearance stream;
 * 2. a Contents array of three plain unfiltered streams, the first ending
 *    with Q and the second starting with q;
 * 3. a stream Flate-compressed at level 9 already, and an ASCIIHex stream.
 */
export async function textFormsAndLinksPdf(): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = pdfDoc.embedStandardFont("Helvetica" as never).ref;
  const fonts = { Font: { F1: font } };

  const form = context.register(
    context.stream(FORM_TEXT, {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 120, 60],
      Matrix: [1, 0, 0, 1, 0, 0],
      Resources: fonts,
    } as never),
  );
  const one = pdfDoc.addPage(LETTER);
  setResources(pdfDoc, one.node, { ...fonts, XObject: { Fm1: form } });
  one.node.set(PDFName.of("Contents"), context.register(context.stream(PAGE_ONE_TEXT)));
  const appearance = context.register(
    context.stream("1 0 0 RG 3.000 w 2 2 96 46 re S", {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 100, 50],
    } as never),
  );
  one.node.set(
    PDFName.of("Annots"),
    context.obj([
      context.register(
        context.obj({
          Type: "Annot",
          Subtype: "Link",
          Rect: [72, 600, 272, 680],
          Border: [0, 0, 0],
          A: { S: "URI", URI: PDFString.of("https://example.org/optimised") },
        } as never),
      ),
      context.register(
        context.obj({
          Type: "Annot",
          Subtype: "Square",
          Rect: [400, 100, 500, 150],
          C: [1, 0, 0],
          F: 4,
          AP: { N: appearance },
        } as never),
      ),
    ] as never),
  );

  const two = pdfDoc.addPage(LETTER);
  setResources(pdfDoc, two.node, fonts);
  const parts = [
    "q 0.200 0.200 0.800 rg 72.000 500.000 300.000 100.000 re f Q",
    "q BT /F1 18.000 Tf 72.000 700.000 Td (Merged from three streams) Tj ET Q",
    "BT /F1 12.000 Tf 72.000 660.000 Td (The third part) Tj ET",
  ];
  two.node.set(PDFName.of("Contents"), context.obj(parts.map((text) => context.register(context.stream(text)))));

  const three = pdfDoc.addPage(LETTER);
  setResources(pdfDoc, three.node, fonts);
  const packed = "BT /F1 16 Tf 72 700 Td (Packed at level nine) Tj ET 0 1 0 RG 72 690 m 400 690 l S";
  const hexed = "BT /F1 12 Tf 72 650 Td (Hex encoded) Tj ET";
  three.node.set(
    PDFName.of("Contents"),
    context.obj([
      context.register(
        context.stream(deflateSync(latin1StringToBytes(packed), { level: 9 }), { Filter: "FlateDecode" } as never),
      ),
      context.register(
        context.stream(`${Buffer.from(hexed, "latin1").toString("hex")}>`, { Filter: "ASCIIHexDecode" } as never),
      ),
    ] as never),
  );
  return save(pdfDoc);
}

/** One page whose unfiltered stream draws 60,000 path operations of 3 decimals under `500 0 0 500 0 0 cm`. */
export async function pageUnderLargeCmPdf(): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage(LETTER);
  const content = pathHeavyContent({ pathOperations: 60_000, prefix: "q 500 0 0 500 50 150 cm", lineWidth: ".0004" });
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.stream(content)));
  return save(pdfDoc);
}

/**
 * The same drawing in two streams of one Contents array: the first, which
 * carries an extra dictionary entry (so the array is not merged), sets
 * `q 500 0 0 500 50 150 cm`; the second draws the paths and ends with Q.
 */
export async function pageSplitUnderLargeCmPdf(): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage(LETTER);
  const { context } = pdfDoc;
  const setup = context.register(context.stream("q 500 0 0 500 50 150 cm", { Producer: "fixture" } as never));
  const drawing = context.register(
    context.stream(pathHeavyContent({ pathOperations: 60_000, lineWidth: ".0004", prefix: "" })),
  );
  page.node.set(PDFName.of("Contents"), context.obj([setup, drawing, context.register(context.stream("Q"))] as never));
  return save(pdfDoc);
}

/**
 * One page drawing a Form XObject of 12,000 path operations of 4 decimals
 * (600,000 bytes, unfiltered) whose /Matrix scales by `scale`, with the
 * page text `drawing` (which draws it as /Fm1).
 */
export async function formUnderMatrixPdf(
  scale: number,
  drawing = "q 1 0 0 1 50 150 cm /Fm1 Do Q",
): Promise<{ bytes: Uint8Array; form: PDFRef }> {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage(LETTER);
  const content = pathHeavyContent({
    pathOperations: 12_000,
    decimals: 4,
    padToBytes: 600_000,
    seed: 11,
    lineWidth: ".0004",
  });
  const form = pdfDoc.context.register(
    pdfDoc.context.stream(content, {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 1, 1],
      Matrix: [scale, 0, 0, scale, 0, 0],
    } as never),
  );
  setResources(pdfDoc, page.node, { XObject: { Fm1: form } });
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.stream(drawing)));
  return { bytes: await save(pdfDoc), form };
}
