import assert from "node:assert/strict";
import { test } from "node:test";
import { saveWithObjectStreams } from "../../../src/zez-aduz/optimize/object-stream-writer";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, registerObject, runTool, withTempPdf } from "../support";
import { qpdfObjects, readerFacts, readOptimizeFixture } from "./driver-checks";

// Object values as qpdf reads them, without the containers the writers add.
function objectValues(bytes: Uint8Array): Record<string, unknown> {
  return Object.fromEntries(
    [...qpdfObjects(bytes)]
      .filter(([, object]) => {
        const type = object.stream?.dict["/Type"];
        return type !== "/ObjStm" && type !== "/XRef";
      })
      .map(([ref, object]) => [ref, object.value ?? object.stream?.dict]),
  );
}

test("every object reads back as the library's classic save writes it, packed 200 to a stream", async () => {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage();
  page.drawText("packed");
  // 450 small dictionaries and one deleted number in the middle.
  const refs = Array.from({ length: 450 }, (_, index) => registerObject(pdfDoc, { Index: index, Note: `n${index}` }));
  pdfDoc.catalog.set(PDFName.of("Extra"), pdfDoc.context.obj(refs));
  pdfDoc.context.delete(refs[200]);
  (pdfDoc.catalog.lookup(PDFName.of("Extra")) as unknown as { remove(index: number): void }).remove(200);
  const classic = await pdfDoc.save({ useObjectStreams: false });
  const packed = await saveWithObjectStreams(await PDFDocument.load(classic, { updateMetadata: false }), 6);
  assertQpdfCheckPasses(packed);
  assert.deepEqual(objectValues(packed), objectValues(classic));
  const xref = withTempPdf(packed, (path) => runTool("qpdf", ["--show-xref", path]));
  const streams = new Set([...xref.matchAll(/compressed; stream = (\d+)/g)].map((match) => match[1]));
  assert.equal(streams.size, 3, xref.slice(0, 400));
  assert.ok(packed.length < classic.length);
});

test("a fixture with a form, links and a Contents array reads the same after the packed save", async () => {
  const input = readOptimizeFixture("mixed-content.pdf");
  const packed = await saveWithObjectStreams(await PDFDocument.load(input, { updateMetadata: false }), 9);
  assertQpdfCheckPasses(packed);
  assert.deepEqual(readerFacts(packed), readerFacts(input));
});
