import assert from "node:assert/strict";
import { test } from "node:test";
import {
  verifyNoAnnotationUnderBoxes,
  verifyRedactedOutputWithPdfJs,
  verifyRewrittenPage,
} from "../../../src/zez-aduz/redaction/verification";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { buildTextPdf, openInNode, textLine } from "../text/text-fixtures";

const rect = (left: number, bottom: number, right: number, top: number) => ({ left, bottom, right, top });

test("the checks fail on text or an annotation still under a box and pass beside it", async () => {
  const input = await buildTextPdf([
    { contents: textLine(72, 700, "Visible secret text that runs on past forty characters") },
  ]);
  const pdfDoc = await PDFDocument.load(input);
  const plan = (rects: ReturnType<typeof rect>[]) => [
    { pageNumber: 1, targetRects: rects, glyphGeometryVerified: true },
  ];
  const over = plan([rect(60, 690, 400, 720)]);
  const beside = plan([rect(60, 500, 400, 520)]);
  assert.equal(
    await verifyRedactedOutputWithPdfJs(input, over, openInNode),
    'Page 1: text "Visible secret text that runs on past fo" is still extractable under a redaction box.',
  );
  assert.equal(await verifyRedactedOutputWithPdfJs(input, beside, openInNode), undefined);
  assert.equal(
    verifyRewrittenPage(pdfDoc.getPage(0), over[0]),
    'Visible secret text that runs on past fo "V" is still present under a redaction box after rewriting.',
  );
  assert.equal(verifyRewrittenPage(pdfDoc.getPage(0), beside[0]), undefined);
  // A reversed /Rect still overlaps.
  pdfDoc
    .getPage(0)
    .node.set(
      PDFName.of("Annots"),
      pdfDoc.context.obj([pdfDoc.context.obj({ Type: "Annot", Subtype: "Square", Rect: [300, 710, 250, 695] })]),
    );
  assert.equal(verifyNoAnnotationUnderBoxes(pdfDoc, over), "Page 1: annotation 1 still overlaps a redaction box.");
  assert.equal(verifyNoAnnotationUnderBoxes(pdfDoc, beside), undefined);
});
