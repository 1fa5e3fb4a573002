import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError, type PdfEngineErrorLocation } from "../../src/zez-aduz/contracts/engine-error";
import { type EngineEnvironment, optimize, redactRectangles, rewriteText } from "../../src/zez-aduz/engines";
import { loadPdfDocument } from "../../src/zez-aduz/document/pdf-document";
import { buildRectRedactionSupportPlan } from "../../src/zez-aduz/redaction/support-plan";
import { UNSUPPORTED_LEAD_IN } from "../../src/zez-aduz/optimize/warnings";
import { type PDFDict, PDFDocument, PDFName, type PDFRef } from "../../src/zez-aduz/streams/pdf-library";
import { openInNode } from "./text/text-fixtures";

const environment: EngineEnvironment = { openPdfJsDocument: openInNode };
const FIRST_PAGE = "BT /F1 12 Tf 72 700 Td (Nothing to see here) Tj ET";

interface Fixture {
  bytes: Uint8Array;
  /** The reference text of the object the refusal must name. */
  objectRef: string;
}

/**
 * Two text pages; the second is built by `second`, which answers the
 * reference of the object its refusal is about.
 */
async function twoPageDocument(second: (pdfDoc: PDFDocument, page: PDFDict, font: PDFRef) => PDFRef): Promise<Fixture> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = context.register(
    context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "Helvetica", Encoding: "WinAnsiEncoding" }),
  );
  const first = pdfDoc.addPage([612, 792]);
  first.node.set(PDFName.of("Resources"), context.obj({ Font: { F1: font } }));
  first.node.set(PDFName.of("Contents"), context.register(context.flateStream(FIRST_PAGE)));
  const objectRef = second(pdfDoc, pdfDoc.addPage([612, 792]).node, font).toString();
  return { bytes: await pdfDoc.save({ useObjectStreams: false }), objectRef };
}

async function refusalOf(call: () => Promise<unknown>): Promise<PdfEngineError> {
  try {
    await call();
  } catch (error) {
    assert.ok(error instanceof PdfEngineError, `not an engine refusal: ${String(error)}`);
    return error;
  }
  throw new Error("the call was expected to refuse");
}

function assertLocated(error: PdfEngineError, message: string | RegExp, location: PdfEngineErrorLocation): void {
  if (typeof message === "string") assert.equal(error.message, message);
  else assert.match(error.message, message);
  assert.deepEqual(
    { pageNumber: error.pageNumber, objectRef: error.objectRef, offset: error.offset },
    { offset: undefined, ...location },
  );
}

test("the text rewrite refuses a page drawing an XObject that is not a stream, at that page, object and operation", async () => {
  const source = "BT /F1 12 Tf 72 700 Td (Secret words) Tj ET\nq /X1 Do Q";
  const fixture = await twoPageDocument((pdfDoc, page, font) => {
    const { context } = pdfDoc;
    const notAStream = context.register(context.obj({ Kind: "not a stream" }));
    page.set(PDFName.of("Resources"), context.obj({ Font: { F1: font }, XObject: { X1: notAStream } }));
    page.set(PDFName.of("Contents"), context.register(context.flateStream(source)));
    return notAStream;
  });
  const error = await refusalOf(() => rewriteText(fixture.bytes, [{ text: "Secret", replacement: "" }], environment));
  assertLocated(error, "Page 2 is unsupported: zez-aduz text rewrite found XObject /X1, which is not a stream.", {
    pageNumber: 2,
    objectRef: fixture.objectRef,
    offset: source.indexOf("/X1 Do"),
  });
});

test("the rectangle redaction refuses a page stream with a dictionary key it cannot carry over, at that page and stream", async () => {
  const fixture = await twoPageDocument((pdfDoc, page, font) => {
    const { context } = pdfDoc;
    const stream = context.register(
      context.flateStream("BT /F1 12 Tf 72 700 Td (Secret words) Tj ET", { Private: "kept by its producer" }),
    );
    page.set(PDFName.of("Resources"), context.obj({ Font: { F1: font } }));
    page.set(PDFName.of("Contents"), stream);
    return stream;
  });
  const boxes = [{ x: 70, y: 695, width: 60, height: 16 }];
  const redactions = [
    { page: 2, boxes },
    { page: 9, boxes },
  ];
  // The plan keeps its sentences and, index for index, where each comes from.
  const plan = await buildRectRedactionSupportPlan(
    await loadPdfDocument(fixture.bytes),
    fixture.bytes,
    redactions,
    openInNode,
  );
  assert.deepEqual(plan.reasons, [
    "Page 2 is unsupported: Content stream dictionary keys /Private are not supported by zez-aduz rectangle redaction yet.",
    "Page 9 is out of bounds for zez-aduz rectangle redaction.",
  ]);
  assert.deepEqual(plan.reasonLocations, [{ pageNumber: 2, objectRef: fixture.objectRef }, {}]);
  const error = await refusalOf(() => redactRectangles(fixture.bytes, redactions, environment));
  assertLocated(
    error,
    "Page 2 is unsupported: Content stream dictionary keys /Private are not supported by zez-aduz rectangle redaction yet.",
    { pageNumber: 2, objectRef: fixture.objectRef },
  );
});

test("the optimizer refuses a page stream it cannot decode, at that page and stream, with every reason in its message", async () => {
  const fixture = await twoPageDocument((pdfDoc, page) => {
    const { context } = pdfDoc;
    const stream = context.register(
      context.stream(new Uint8Array([0x78, 0x9c, 0xff, 0xff, 0xff, 0x00]), { Filter: "FlateDecode" }),
    );
    page.set(PDFName.of("Contents"), stream);
    return stream;
  });
  for (const level of ["none", "medium"] as const) {
    const error = await refusalOf(() => optimize(fixture.bytes, { level }));
    assertLocated(error, new RegExp(`^${UNSUPPORTED_LEAD_IN}Page 2 stream 1 is unsupported: .+`), {
      pageNumber: 2,
      objectRef: fixture.objectRef,
    });
  }
});
