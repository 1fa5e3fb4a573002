// A redaction box over text in marked content whose shared property list
// carries /ActualText: the page's BDC is pointed at a copy without it, and
// the list goes when nothing else marks with it, so the removed words are
// nowhere in the file; a list another sequence still uses stays.
import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { buildTextPdf, pdftotextPage } from "../text/text-fixtures";
import { fileShowsText, inflatedFile } from "../rewrite/rewrite-fixtures";
import { redact } from "./driver-fixtures";

const line = (properties: string, text: string, y: number): string =>
  `/Span ${properties} BDC BT /F1 12 Tf 72 ${y} Td (${text}) Tj ET EMC\n`;

async function withSharedLists(contents: string): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents }]));
  const resources = pdfDoc.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(
    PDFName.of("Properties"),
    pdfDoc.context.obj({
      MC0: { ActualText: "Secret plan" },
      MC1: { ActualText: "Kept words" },
    } as never),
  );
  return pdfDoc.save({ useObjectStreams: false });
}

const overSecret = [{ page: 1, boxes: [{ x: 60, y: 690, width: 200, height: 25 }] }];

test("text under a box in a shared /ActualText list is redacted, and the list leaves with it", async () => {
  const input = await withSharedLists(line("/MC0", "Secret plan", 700) + line("/MC1", "Kept words", 600));
  const result = await redact(input, overSecret);
  assertQpdfCheckPasses(result.bytes);
  assert.equal(pdftotextPage(result.bytes, 1), "Kept words");
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileShowsText(inflated, "Secret"), false);
  assert.match(inflated, /\/Span \/MC0_plain BDC/u);
  assert.equal(fileShowsText(inflated, "Kept words"), true);
});

test("a shared list another sequence still marks with stays for it", async () => {
  const input = await withSharedLists(line("/MC0", "Secret plan", 700) + line("/MC0", "Other line", 600));
  const result = await redact(input, overSecret);
  const inflated = inflatedFile(result.bytes);
  assert.match(inflated, /\/Span \/MC0_plain BDC/u);
  assert.match(inflated, /\/Span \/MC0 BDC BT \/F1 12 Tf 72 600 Td/u);
  assert.equal(pdftotextPage(result.bytes, 1), "Other line");
});
