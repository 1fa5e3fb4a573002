import assert from "node:assert/strict";
import { test } from "node:test";
import type { PdfJsDocumentOpener } from "../../../src/zez-aduz/document/pdfjs-opener";
import {
  buildRectRedactionSupportPlan,
  mergeRedactionsByPage,
  type RectRedaction,
} from "../../../src/zez-aduz/redaction/support-plan";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { openInNode } from "../text/text-fixtures";

const noPdfJs: PdfJsDocumentOpener = () => {
  throw new Error("the glyph path reads no text items");
};

/** Two 500 by 500 pages of Helvetica text, page 1 with `content` and the given annotations, saved and loaded. */
async function twoPages(
  content: string,
  annotations: Record<string, unknown>[] = [],
  options: { inheritResources?: boolean } = {},
): Promise<PDFDocument> {
  const source = await PDFDocument.create();
  const { context } = source;
  const font = context.register(context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "Helvetica" }));
  const image = context.register(
    context.stream(new Uint8Array(1), {
      Type: "XObject",
      Subtype: "Image",
      Width: 1,
      Height: 1,
      ColorSpace: "DeviceGray",
      BitsPerComponent: 8,
    }),
  );
  const deepImage = context.register(
    context.stream(new Uint8Array(2), {
      Type: "XObject",
      Subtype: "Image",
      Width: 1,
      Height: 1,
      ColorSpace: "DeviceGray",
      BitsPerComponent: 16,
    }),
  );
  for (const text of [content, "BT /F1 12 Tf 50 50 Td (Page two) Tj ET"]) {
    const page = source.addPage([500, 500]);
    page.node.set(PDFName.of("Contents"), context.register(context.flateStream(text)));
    page.node.set(
      PDFName.of("Resources"),
      context.obj({ Font: { F1: font }, XObject: { Im1: image, Deep: deepImage } }),
    );
  }
  if (options.inheritResources) {
    source.catalog.Pages().set(PDFName.of("Resources"), source.getPage(0).node.get(PDFName.of("Resources"))!);
    for (const page of source.getPages()) page.node.delete(PDFName.of("Resources"));
  }
  if (annotations.length > 0) {
    source
      .getPage(0)
      .node.set(
        PDFName.of("Annots"),
        context.obj(annotations.map((entry) => context.register(context.obj(entry as never)))),
      );
  }
  return PDFDocument.load(await source.save({ useObjectStreams: false }));
}

const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });
const plan = async (pdfDoc: PDFDocument, redactions: RectRedaction[]) =>
  buildRectRedactionSupportPlan(pdfDoc, new Uint8Array(), redactions, noPdfJs);

test("entries of one page are merged in input order and pages come in ascending order", () => {
  const merged = mergeRedactionsByPage([
    { page: 3, boxes: [box(1, 1, 1, 1)] },
    { page: 1, boxes: [box(2, 2, 2, 2)] },
    { page: 3, boxes: [box(3, 3, 3, 3)] },
  ]);
  assert.deepEqual(
    merged.map(({ page, boxes }) => [page, boxes.map((entry) => entry.x)]),
    [
      [1, [2]],
      [3, [1, 3]],
    ],
  );
});

test("bad page numbers and non-finite boxes are reasons; boxes without area are ignored", async () => {
  const pdfDoc = await twoPages("BT /F1 12 Tf 100 100 Td (Hello) Tj ET");
  const result = await plan(pdfDoc, [
    { page: 0, boxes: [box(0, 0, 10, 10)] },
    { page: 3, boxes: [box(0, 0, 10, 10)] },
    { page: 1.5, boxes: [box(0, 0, 1, 1)] },
    { page: 1, boxes: [box(0, 0, Number.NaN, 10)] },
    { page: 2, boxes: [box(40, 40, 100, 0)] },
  ]);
  assert.equal(result.supported, false);
  assert.deepEqual(result.reasons, [
    "Page 0 is out of bounds for zez-aduz rectangle redaction.",
    "Page 1 has an invalid redaction box (non-finite coordinates).",
    "Page 1.5 is out of bounds for zez-aduz rectangle redaction.",
    "Page 3 is out of bounds for zez-aduz rectangle redaction.",
  ]);
  assert.deepEqual(result.pagePlans, []);
  const empty = await plan(pdfDoc, [{ page: 2, boxes: [box(40, 40, 100, 0)] }]);
  assert.deepEqual([empty.supported, empty.pagePlans.length], [true, 0]);
});

test("a supported page plan holds its boxes as rectangles, the masked text and the annotations under the boxes", async () => {
  const pdfDoc = await twoPages("BT /F1 20 Tf 100 100 Td (Hel) Tj (lo) Tj ET", [
    // Corners given top-right first, and with a negative origin: both are read as min and max.
    { Type: "Annot", Subtype: "Square", Rect: [160, 130, 120, 95] },
    { Type: "Annot", Subtype: "Square", Rect: [-20, -20, 5, 5] },
    { Type: "Annot", Subtype: "Link", Rect: [300, 300, 340, 320] },
    { Type: "Annot", Subtype: "Text" },
  ]);
  const result = await plan(pdfDoc, [{ page: 1, boxes: [box(130, 90, 40, 40), box(-10, -10, 5, 5), box(1, 1, 0, 9)] }]);
  assert.deepEqual(result.reasons, []);
  const [pagePlan] = result.pagePlans;
  assert.deepEqual(pagePlan.targetRects, [
    { left: 130, bottom: 90, right: 170, top: 130 },
    { left: -10, bottom: -10, right: -5, top: -5 },
  ]);
  assert.deepEqual(pagePlan.annotationIndexesToRemove, [0, 1]);
  assert.deepEqual([...pagePlan.streamPlans[0].operationReplacements], [[4, "[-778] TJ"]]);
  assert.equal(pagePlan.glyphGeometryVerified, true);
});

test("a page that cannot be redacted with certainty is refused with its sentence; the next page is still planned", async () => {
  const cases: [string, number[], string][] = [
    ["/Missing Do", [0, 0, 500, 500], "XObject /Missing could not be resolved from its resources."],
    [
      "q 100 0 0 100 50 50 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x00 EI Q",
      [40, 40, 50, 200],
      "an inline image is only partly covered by a redaction box; zez-aduz cannot blank part of an inline image yet." +
        " Cover the whole image or flatten the page first.",
    ],
    [
      "q 100 0 0 100 50 50 cm /Deep Do Q",
      [60, 60, 10, 10],
      "Image XObject /Deep is unsupported: BitsPerComponent 16 is not supported by zez-aduz rectangle redaction yet.",
    ],
  ];
  for (const [content, [x, y, width, height], sentence] of cases) {
    const pdfDoc = await twoPages(content);
    const result = await plan(pdfDoc, [
      { page: 1, boxes: [box(x, y, width, height)] },
      { page: 2, boxes: [box(45, 45, 30, 30)] },
    ]);
    assert.deepEqual(result.reasons, [`Page 1 is unsupported: ${sentence}`], content);
    assert.deepEqual(
      result.pagePlans.map((pagePlan) => pagePlan.pageNumber),
      [2],
    );
  }
});

test("a wholly covered inline image is planned for removal, BI through EI", async () => {
  const pdfDoc = await twoPages("q 100 0 0 100 50 50 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x00 EI Q");
  const result = await plan(pdfDoc, [{ page: 1, boxes: [box(49.995, 49.995, 100.01, 100.01)] }]);
  assert.deepEqual(result.reasons, []);
  assert.deepEqual([...result.pagePlans[0].streamPlans[0].operationIndexesToRemove], [2, 3, 4]);
});

test("resources inherited from the page tree place and mask the text like the page's own", async () => {
  const pdfDoc = await twoPages("BT /F1 20 Tf 100 100 Td (Hel) Tj (lo) Tj ET", [], { inheritResources: true });
  assert.equal(pdfDoc.getPage(0).node.get(PDFName.of("Resources")), undefined);
  const result = await plan(pdfDoc, [{ page: 1, boxes: [box(130, 90, 40, 40)] }]);
  assert.deepEqual(result.reasons, []);
  assert.deepEqual([...result.pagePlans[0].streamPlans[0].operationReplacements], [[4, "[-778] TJ"]]);
});

test("a page whose glyphs cannot all be placed is planned by its pdf.js items, and only such pages are read", async () => {
  // /F9 is missing from the resources: no metrics, so the glyph path is closed; pdf.js still reads "Hello".
  const pdfDoc = await twoPages("BT /F9 20 Tf 100 100 Td (Hello) Tj ET");
  const bytes = await pdfDoc.save({ useObjectStreams: false });
  const pagesRead: number[] = [];
  const opener: PdfJsDocumentOpener = async (data, options) => {
    const task = await openInNode(data, options);
    const document = await task.promise;
    const getPage = document.getPage.bind(document);
    document.getPage = (pageNumber: number) => {
      pagesRead.push(pageNumber);
      return getPage(pageNumber);
    };
    return task;
  };
  const result = await buildRectRedactionSupportPlan(
    pdfDoc,
    bytes,
    [
      { page: 1, boxes: [box(90, 90, 200, 40)] },
      { page: 2, boxes: [box(45, 45, 30, 30)] },
    ],
    opener,
  );
  assert.deepEqual(result.reasons, []);
  assert.deepEqual(pagesRead, [1]);
  const [first, second] = result.pagePlans;
  assert.deepEqual([first.glyphGeometryVerified, second.glyphGeometryVerified], [false, true]);
  const planned = [
    ...first.streamPlans[0].operationIndexesToRemove,
    ...first.streamPlans[0].operationReplacements.keys(),
  ];
  assert.deepEqual(planned, [3]);
});
