import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { buildTextPdf, pdftotextPage } from "../text/text-fixtures";
import { fileShowsText, inflatedFile, refusalOf, rewriteInNode } from "../rewrite/rewrite-fixtures";

const line = (properties: string, text: string, y = 700): string =>
  `/Span ${properties} BDC BT /F1 12 Tf 72 ${y} Td (${text}) Tj ET EMC\n`;

async function withProperties(
  contents: string,
  properties: Record<string, Record<string, unknown>>,
  forms: Parameters<typeof buildTextPdf>[1] = {},
): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents }], forms));
  const resources = pdfDoc.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(PDFName.of("Properties"), pdfDoc.context.obj(properties as never));
  return pdfDoc.save({ useObjectStreams: false });
}

test("deleted words inside marked content lose the /ActualText, /Alt and /E that would still print them", async () => {
  const input = await buildTextPdf(
    [
      {
        contents: [
          `/P << /MCID 0 >> BDC ${line("<< /MCID 1 /ActualText (Secret plan) /Alt (Secret) >>", "Secret plan")}EMC`,
          line("<< /MCID 2 /E (Secretary) >>", "Secr. desk", 680),
          "/Figure << /Alt (Secret badge) >> BDC /Badge Do EMC\n",
        ],
      },
    ],
    { Badge: { content: line("<< /ActualText (Secret badge) >>", "Secret badge", 660) } },
  );
  const result = await rewriteInNode(input, [
    { text: "Secret ", replacement: "" },
    { text: "Secr.", replacement: "" },
  ]);
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileShowsText(inflated, "Secret"), false);
  assert.match(inflated, /\/Span << \/MCID 1\s+>> BDC/u);
  assert.match(inflated, /\/P << \/MCID 0 >> BDC/u);
  assert.match(inflated, /\/Figure <<\s+>> BDC \/Badge Do/u);
  assert.equal(pdftotextPage(result.bytes, 1), "plan desk badge");
});

test("marked content whose shared property list carries printed text points at a text-free copy; other users keep the list", async () => {
  const contents =
    line("/MC0", "Secret plan") + line("/MC0", "Other words", 660) + line("/oc1", "Hidden layer words", 680);
  const input = await withProperties(contents, {
    MC0: { ActualText: "Secret plan", Lang: "en" },
    oc1: { Type: "OCG", Name: "Layer" },
  });
  const rewritten = await rewriteInNode(input, [{ text: "Secret", replacement: "" }]);
  assert.equal(pdftotextPage(rewritten.bytes, 1), "plan Other words Hidden layer words");
  const inflated = inflatedFile(rewritten.bytes);
  assert.match(inflated, /\/Span \/MC0_plain BDC BT \/F1 12 Tf 72 700 Td/u);
  assert.match(inflated, /\/Span \/MC0 BDC BT \/F1 12 Tf 72 660 Td/u);
  const pdfDoc = await PDFDocument.load(rewritten.bytes);
  const properties = pdfDoc
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("Properties"), PDFDict);
  const copy = properties.lookup(PDFName.of("MC0_plain"), PDFDict);
  assert.equal(copy.has(PDFName.of("ActualText")), false);
  assert.equal(String(copy.lookup(PDFName.of("Lang"))), "/en");
  // The line that still draws through /MC0 keeps the list as it was.
  assert.equal(properties.lookup(PDFName.of("MC0"), PDFDict).has(PDFName.of("ActualText")), true);
  const result = await rewriteInNode(input, [{ text: "layer ", replacement: "" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Secret plan Other words Hidden words");
  const unresolved = await withProperties(line("/Missing", "Secret plan"), {});
  assert.match(await refusalOf(unresolved, [{ text: "plan", replacement: "" }]), /shared property list \/Missing/u);
});
