import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { buildTextPdf, pdftotextPage } from "../text/text-fixtures";
import { fileShowsText, inflatedFile, refusalOf, rewriteInNode } from "../rewrite/rewrite-fixtures";

const line = (properties: string, text: string, y = 700): string =>
  `/Span ${properties} BDC BT /F1 12 Tf 72 ${y} Td (${text}) Tj ET EMC\n`;

async function withProperties(contents: string, properties: Record<string, Record<string, unknown>>,
  forms: Parameters<typeof buildTextPdf>[1] = {}): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents }], forms));
  const resources = pdfDoc.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(PDFName.of("Properties"), pdfDoc.context.obj(properties as never));
  return pdfDoc.save({ useObjectStreams: false });
}

test("deleted words inside marked content lose the /ActualText, /Alt and /E that would still print them", async () => {
  const input = await buildTextPdf([{ contents: [
    `/P << /MCID 0 >> BDC ${line("<< /MCID 1 /ActualText (Secret plan) /Alt (Secret) >>", "Secret plan")}EMC`,
    line("<< /MCID 2 /E (Secretary) >>", "Secr. desk", 680),
    "/Figure << /Alt (Secret badge) >> BDC /Badge Do EMC\n",
  ] }], { Badge: { content: line("<< /ActualText (Secret badge) >>", "Secret badge", 660) } });
  const result = await rewriteInNode(input, [{ text: "Secret ", replacement: "" }, { text: "Secr.", replacement: "" }]);
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileShowsText(inflated, "Secret"), false);
  assert.match(inflated, /\/Span << \/MCID 1\s+>> BDC/u);
  assert.match(inflated, /\/P << \/MCID 0 >> BDC/u);
  assert.match(inflated, /\/Figure <<\s+>> BDC \/Badge Do/u);
  assert.equal(pdftotextPage(result.bytes, 1), "plan desk badge");
});

test("marked content whose properties are a shared resource carrying printed text is refused; other named lists are no obstacle", async () => {
  const contents = line("/MC0", "Secret plan") + line("/oc1", "Hidden layer words", 680);
  const input = await withProperties(contents, {
    MC0: { ActualText: "Secret plan" }, oc1: { Type: "OCG", Name: "Layer" },
  });
  assert.equal(await refusalOf(input, [{ text: "Secret", replacement: "" }]),
    "Page 1 is unsupported: the changed text lies in marked content /Span whose shared property list /MC0 carries"
    + " /ActualText, /Alt or /E.");
  const result = await rewriteInNode(input, [{ text: "layer ", replacement: "" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Secret plan Hidden words");
  const unresolved = await withProperties(line("/Missing", "Secret plan"), {});
  assert.match(await refusalOf(unresolved, [{ text: "plan", replacement: "" }]), /shared property list \/Missing/u);
});
