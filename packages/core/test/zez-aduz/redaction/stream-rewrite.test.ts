import assert from "node:assert/strict";
import { test } from "node:test";
import { deflate } from "pako";
import { PDFDict, PDFDocument, PDFName, type PDFRef, type PDFStream } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { fileShowsText, inflatedFile } from "../rewrite/rewrite-fixtures";
import { buildTextPdf, pdftotextPage, textLine } from "../text/text-fixtures";
import { redact } from "./driver-fixtures";

const COLUMNS = 8;

/** The bytes as rows of `COLUMNS`, each after a PNG "None" filter byte, deflated: what /Predictor 12 reads. */
function predictedFlate(text: string): Uint8Array {
  const padded = text.padEnd(Math.ceil(text.length / COLUMNS) * COLUMNS, " ");
  const rows: number[] = [];
  for (let start = 0; start < padded.length; start += COLUMNS) {
    rows.push(0, ...Buffer.from(padded.slice(start, start + COLUMNS), "latin1"));
  }
  return deflate(Uint8Array.from(rows));
}

test("a form stored with a predictor is cloned as plain Flate: the clone carries no /DecodeParms and reads back", async () => {
  const pdfDoc = await PDFDocument.load(
    await buildTextPdf([{ contents: "/Footer Do\n" }], {
      Footer: { content: "BT /F1 12 Tf 72 700 Td (Secret footer) Tj ET" },
    }),
  );
  const xObjects = pdfDoc
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  const formRef = xObjects.get(PDFName.of("Footer")) as PDFRef;
  const form = pdfDoc.context.lookup(formRef) as PDFStream;
  const stored = pdfDoc.context.stream(predictedFlate("BT /F1 12 Tf 72 700 Td (Secret footer) Tj ET"), {
    Type: "XObject",
    Subtype: "Form",
    BBox: [0, 0, 612, 792],
    Resources: form.dict.get(PDFName.of("Resources")),
    Filter: "FlateDecode",
    DecodeParms: { Predictor: 12, Columns: COLUMNS },
    DL: 48,
  } as never);
  pdfDoc.context.assign(formRef, stored);
  const input = await pdfDoc.save({ useObjectStreams: false });
  assert.equal(pdftotextPage(input, 1), "Secret footer");

  const result = await redact(input, [{ page: 1, boxes: [{ x: 70, y: 695, width: 40, height: 20 }] }]);
  assert.equal(pdftotextPage(result.bytes, 1), "footer");
  const output = await PDFDocument.load(result.bytes);
  const outXObjects = output
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  const [clone] = outXObjects.keys().map((key) => outXObjects.lookup(key) as PDFStream);
  assert.deepEqual(
    ["DecodeParms", "DL"].filter((key) => clone.dict.has(PDFName.of(key))),
    [],
  );
  assert.equal(fileShowsText(inflatedFile(result.bytes), "Secret"), false);
  assertQpdfCheckPasses(result.bytes);
});

/** The gray value of a pixel of page 1 rendered at 72 dpi (x from the left, y from the top, in points). */
function grayAt(bytes: Uint8Array, points: [number, number][]): number[] {
  return withTempPdf(bytes, (path) => {
    runTool("mutool", ["draw", "-q", "-r", "72", "-c", "gray", "-o", `${path}.pgm`, path, "1"]);
    const image = Buffer.from(runTool("cat", [`${path}.pgm`]), "latin1");
    // P5, width, height, maximum, then one byte a pixel.
    const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/u.exec(image.toString("latin1", 0, 40));
    if (!header) throw new Error("mutool wrote no PGM");
    const width = Number(header[1]);
    return points.map(([x, y]) => image[header[0].length + y * width + x]);
  });
}

test("the black boxes are painted in the page's own space even when the content leaves saves open under a transform", async () => {
  // Two q stay open, with a half scale between them: the text sits at (36, 350), 6 pt.
  const content = `q 0.5 0 0 0.5 0 0 cm q\n${textLine(72, 700, "Secret")}`;
  const input = await buildTextPdf([{ contents: content }]);
  const box = { x: 34, y: 347, width: 22, height: 9 };
  const result = await redact(input, [{ page: 1, boxes: [box] }]);
  assert.equal(pdftotextPage(result.bytes, 1), "");
  const centre: [number, number] = [box.x + box.width / 2, 792 - (box.y + box.height / 2)];
  const halved: [number, number] = [centre[0] / 2, 792 - (792 - centre[1]) / 2];
  // Black where the box was asked for, white where a box left under the half scale would land.
  assert.deepEqual(
    grayAt(
      result.bytes,
      [centre, halved].map(([x, y]) => [Math.round(x), Math.round(y)]),
    ),
    [0, 255],
  );
  assertQpdfCheckPasses(result.bytes);
});
