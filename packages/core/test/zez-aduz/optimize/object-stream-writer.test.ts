import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { saveWithObjectStreams } from "../../../src/zez-aduz/optimize/object-stream-writer";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, registerObject, runTool, withTempPdf } from "../support";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { qpdfObjects, readerFacts, readOptimizeFixture, renderDifferences } from "./driver-checks";

type QpdfValue = unknown;

// The objects as qpdf reads them, reached from the trailer's /Root and /Info
// (dictionary keys in sorted order), each reference replaced by the order
// in which the walk first met its object: two files whose objects carry
// other numbers but hold the same values linked the same way read alike.
// The containers the writers add (object and cross-reference streams) are
// reached by nothing and drop out.
function objectGraph(bytes: Uint8Array): QpdfValue[] {
  const objects = qpdfObjects(bytes);
  const json = JSON.parse(
    withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=qpdf", "--json-stream-data=none", path])),
  );
  const trailer = json.qpdf[1].trailer.value as Record<string, QpdfValue>;
  const order = new Map<string, number>();
  const queue: string[] = [];
  const visit = (value: QpdfValue): QpdfValue => {
    if (typeof value === "string" && / R$/.test(value)) {
      if (!objects.has(value)) return null;
      if (!order.has(value)) {
        order.set(value, order.size);
        queue.push(value);
      }
      return `#${order.get(value)}`;
    }
    if (Array.isArray(value)) return value.map(visit);
    if (value && typeof value === "object") {
      const dict = value as Record<string, QpdfValue>;
      return Object.fromEntries(
        Object.keys(dict)
          .sort()
          .map((key) => [key, visit(dict[key])]),
      );
    }
    return value;
  };
  visit(trailer["/Root"]);
  visit(trailer["/Info"]);
  const graph: QpdfValue[] = [];
  for (let next = 0; next < queue.length; next += 1) {
    const object = objects.get(queue[next]) as { value?: QpdfValue; stream?: { dict: Record<string, QpdfValue> } };
    graph.push(object.stream ? { stream: visit(object.stream.dict) } : visit(object.value));
  }
  return graph;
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
  assert.deepEqual(objectGraph(packed), objectGraph(classic));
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

// The rows of `qpdf --show-xref` for the objects packed in object streams:
// [object number, stream number, index].
function packedRows(bytes: Uint8Array): number[][] {
  const xref = withTempPdf(bytes, (path) => runTool("qpdf", ["--show-xref", path]));
  return [...xref.matchAll(/^(\d+)\/0: compressed; stream = (\d+), index = (\d+)$/gm)].map((match) =>
    match.slice(1).map(Number),
  );
}

test("a pdflatex paper at medium: no larger than qpdf's level 6 with object streams, and reads and renders the same", async () => {
  const input = readOptimizeFixture("latex-paper.pdf");
  const { bytes } = await optimizePdfStructurally(input, { level: "medium", allowLargerOutput: false });
  const qpdf = withTempPdf(input, (path) => {
    const out = `${path}.qpdf.pdf`;
    runTool("qpdf", ["--object-streams=generate", "--recompress-flate", "--compression-level=6", path, out]);
    return readFileSync(out);
  });
  assert.ok(bytes.length <= qpdf.length, `medium ${bytes.length} bytes, qpdf ${qpdf.length}`);
  assertQpdfCheckPasses(bytes);
  assert.deepEqual(readerFacts(bytes), readerFacts(input));
  assert.deepEqual(renderDifferences(input, bytes), new Array(13).fill(0));
  // Each object stream's members are numbered right after it, in the order they are stored.
  const rows = packedRows(bytes);
  assert.ok(rows.length > 100);
  rows.forEach(([objectNumber, stream, index]) => assert.equal(objectNumber, stream + 1 + index));
});
