// A rewritten word inside marked content whose shared property list carries
// /ActualText: the changed BDC names a copy without it, and the original
// list goes once nothing else marks with it, so the replaced words are
// nowhere in the file; a list another sequence still uses stays for it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { buildTextPdf, pdftotextPage } from "../text/text-fixtures";
import { fileShowsText, inflatedFile, rewriteInNode } from "./rewrite-fixtures";

const line = (properties: string, text: string, y: number): string =>
  `/Span ${properties} BDC BT /F1 12 Tf 72 ${y} Td (${text}) Tj ET EMC\n`;

async function withSharedLists(contents: string): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents }]));
  const resources = pdfDoc.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(
    PDFName.of("Properties"),
    pdfDoc.context.obj({ MC0: { ActualText: "Secret plan" }, MC1: { ActualText: "Kept words" } } as never),
  );
  return pdfDoc.save({ useObjectStreams: false });
}

test("a rewrite in a shared /ActualText list drops the list once nothing marks with it", async () => {
  const input = await withSharedLists(line("/MC0", "Secret plan", 700) + line("/MC1", "Kept words", 600));
  const result = await rewriteInNode(input, [{ text: "Secret", replacement: "Public" }]);
  assertQpdfCheckPasses(result.bytes);
  assert.match(pdftotextPage(result.bytes, 1), /Public plan/u);
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileShowsText(inflated, "Secret"), false);
  assert.doesNotMatch(inflated, /\/MC0 <</u);
  assert.match(inflated, /\/Span \/MC0_plain BDC/u);
  assert.equal(fileShowsText(inflated, "Kept words"), true);
});

test("a shared list another sequence still marks with stays after a rewrite", async () => {
  const input = await withSharedLists(line("/MC0", "Secret plan", 700) + line("/MC0", "Other line", 600));
  const result = await rewriteInNode(input, [{ text: "Secret", replacement: "Public" }]);
  assertQpdfCheckPasses(result.bytes);
  const inflated = inflatedFile(result.bytes);
  assert.match(inflated, /\/Span \/MC0_plain BDC/u);
  assert.match(inflated, /\/Span \/MC0 BDC BT \/F1 12 Tf 72 600 Td/u);
  assert.match(inflated, /\/MC0 <</u);
  assert.match(pdftotextPage(result.bytes, 1), /Other line/u);
});
