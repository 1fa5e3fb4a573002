import assert from "node:assert/strict";
import { test } from "node:test";
import { deflateSync } from "node:zlib";
import { buildPageStreamPlans } from "../../../src/zez-aduz/redaction/page-stream-plans";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { analysedPage } from "./analysis-fixtures";

test("page stream plans refuse unknown stream keys, warn about filter chains, and keep /Contents order", async () => {
  const { streamPlans } = await analysedPage(["BT /F1 9 Tf (a) Tj ET", "BT /F1 9 Tf (b) Tj ET"]);
  assert.deepEqual(
    streamPlans.map((plan) => [plan.entry.streamIndex, plan.entry.container.kind]),
    [
      [0, "array"],
      [1, "array"],
    ],
  );
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage();
  const stream = pdfDoc.context.flateStream("q Q", { DecodeParms: { Predictor: 1 }, DL: 3 });
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(stream));
  assert.throws(() => buildPageStreamPlans(page), {
    message: "Content stream dictionary keys /DecodeParms, /DL are not supported by zez-aduz rectangle redaction yet.",
  });
  page.node.set(
    PDFName.of("Contents"),
    pdfDoc.context.register(
      pdfDoc.context.stream(new TextEncoder().encode(`${deflateSync("q Q").toString("hex")}>`), {
        Filter: ["ASCIIHexDecode", "FlateDecode"],
      }),
    ),
  );
  const { warnings, streamPlans: plans } = buildPageStreamPlans(page);
  assert.deepEqual(warnings, [
    "Page 1 stream 1 uses filter chain ASCIIHexDecode > FlateDecode; zez-aduz redaction will rewrite it as FlateDecode.",
  ]);
  assert.equal(plans[0].decodedSource, "q Q");
});
