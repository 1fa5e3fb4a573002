import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { mergePageContentStreamArrays } from "../../../src/zez-aduz/optimize/content-stream-merge";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import {
  PDFArray,
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFRef,
  type PDFDict,
  type PDFObject,
} from "../../../src/zez-aduz/streams/pdf-library";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { assertQpdfCheckPasses, qpdfObjectNumbers } from "../support";
import { textFormsAndLinksPdf } from "./fixtures";
import { layoutText, renderedPixelDifferences, storedStreamSizes } from "./support";

const CONTENTS = PDFName.of("Contents");
// Long enough for Flate to beat the two stored streams together.
const DRAWING = "0 0 1 RG 2 w 72 500 m 540 500 l S ".repeat(8);

/** The stored size of every stream a page draws, summed. */
async function pageContentSizes(bytes: Uint8Array): Promise<number[]> {
  const pdfDoc = await PDFDocument.load(bytes);
  const sizes = await storedStreamSizes(bytes);
  return pdfDoc.getPages().map((page) => {
    const entry = page.node.get(CONTENTS);
    const resolved = entry instanceof PDFRef ? pdfDoc.context.lookup(entry) : entry;
    const refs = resolved instanceof PDFArray ? resolved.asArray() : [entry];
    return refs.reduce((total, ref) => total + (sizes.get((ref as PDFRef).objectNumber) ?? 0), 0);
  });
}

function contentsText(pdfDoc: PDFDocument, node: PDFDict): string {
  const stream = pdfDoc.context.lookup(node.get(CONTENTS) as PDFRef) as PDFRawStream;
  return latin1BytesToString(decodePdfStreamBytes(stream));
}

describe("mergePageContentStreamArrays on a generated document", () => {
  for (const level of ["low", "max"]) {
    test(`level ${level}: both multi-stream pages merged, qpdf-clean, same text and pixels, smaller`, async () => {
      const input = await textFormsAndLinksPdf();
      const pdfDoc = await loadPdfDocument(input);
      const itemNumbers = pdfDoc
        .getPages()
        .slice(1)
        .flatMap((page) => (page.node.lookup(CONTENTS) as PDFArray).asArray())
        .map((ref) => (ref as PDFRef).objectNumber);
      assert.deepEqual(mergePageContentStreamArrays(pdfDoc, level), { mergedCount: 2, canonicalizedCount: 0 });
      const bytes = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
      assertQpdfCheckPasses(bytes);
      assert.equal(layoutText(bytes), layoutText(input));
      assert.deepEqual(renderedPixelDifferences(input, bytes), [0, 0, 0]);
      const written = qpdfObjectNumbers(bytes);
      assert.deepEqual(
        itemNumbers.filter((number) => written.includes(number)),
        [],
        "the merged items are gone",
      );
      const [beforeSizes, afterSizes] = [await pageContentSizes(input), await pageContentSizes(bytes)];
      assert.equal(afterSizes[0], beforeSizes[0]);
      assert.ok(afterSizes[1] < beforeSizes[1] && afterSizes[2] < beforeSizes[2], `${beforeSizes} → ${afterSizes}`);
    });
  }
});

describe("mergePageContentStreamArrays: which pages are merged", () => {
  /** A document whose pages get the /Contents that `build` makes from a stream factory. */
  async function documentWith(
    pageCount: number,
    build: (
      pdfDoc: PDFDocument,
      pages: PDFDict[],
      plain: (text: string, extra?: Record<string, unknown>) => PDFRef,
    ) => void,
  ): Promise<PDFDocument> {
    const pdfDoc = await PDFDocument.create();
    const pages = Array.from({ length: pageCount }, () => pdfDoc.addPage().node);
    build(pdfDoc, pages, (text, extra = {}) => pdfDoc.context.register(pdfDoc.context.stream(text, extra as never)));
    return pdfDoc;
  }
  const array = (pdfDoc: PDFDocument, items: unknown[]) => pdfDoc.context.obj(items as never) as PDFObject;

  test("two streams are joined by one line feed, Q then q, text untouched", async () => {
    const first = `q ${DRAWING}  Q`;
    const second = `q  ${DRAWING}Q`;
    const pdfDoc = await documentWith(1, (doc, [page], plain) =>
      page.set(CONTENTS, array(doc, [plain(first), plain(second)])),
    );
    assert.equal(mergePageContentStreamArrays(pdfDoc, "medium").mergedCount, 1);
    const [page] = pdfDoc.getPages();
    assert.equal(contentsText(pdfDoc, page.node), `${first}\n${second}`);
    assert.equal(
      (pdfDoc.context.lookup(page.node.get(CONTENTS) as PDFRef) as PDFRawStream).dict.keys().map(String).join(),
      "/Filter",
    );
  });

  test("direct items and a reference to the array are merged too", async () => {
    const pdfDoc = await documentWith(1, (doc, [page]) =>
      page.set(CONTENTS, doc.context.register(array(doc, [doc.context.stream(DRAWING), doc.context.stream(DRAWING)]))),
    );
    assert.equal(mergePageContentStreamArrays(pdfDoc, "low").mergedCount, 1);
    assert.equal(contentsText(pdfDoc, pdfDoc.getPages()[0].node), `${DRAWING}\n${DRAWING}`);
  });

  const KEPT: [string, number, Parameters<typeof documentWith>[1]][] = [
    [
      "an item also used as another page's /Contents",
      2,
      (doc, [one, two], plain) => {
        const shared = plain(DRAWING);
        one.set(CONTENTS, array(doc, [plain(DRAWING), shared]));
        two.set(CONTENTS, shared);
      },
    ],
    [
      "an item listed twice in its own array",
      1,
      (doc, [one], plain) => {
        const twice = plain(DRAWING);
        one.set(CONTENTS, array(doc, [twice, plain(DRAWING), twice]));
      },
    ],
    [
      "an array shared by two pages",
      2,
      (doc, [one, two], plain) => {
        const shared = doc.context.register(array(doc, [plain(DRAWING), plain(DRAWING)]));
        one.set(CONTENTS, shared);
        two.set(CONTENTS, shared);
      },
    ],
    [
      "an item with an extra dictionary entry",
      1,
      (doc, [one], plain) => {
        one.set(CONTENTS, array(doc, [plain(DRAWING), plain(DRAWING, { Foo: "Bar" })]));
      },
    ],
    ["an array of one stream", 1, (doc, [one], plain) => one.set(CONTENTS, array(doc, [plain(DRAWING + DRAWING)]))],
    ["an array holding a number", 1, (doc, [one], plain) => one.set(CONTENTS, array(doc, [plain(DRAWING), 5]))],
    [
      "streams too short for Flate to shorten",
      1,
      (doc, [one], plain) => one.set(CONTENTS, array(doc, [plain("q"), plain("Q")])),
    ],
  ];
  for (const [name, pageCount, build] of KEPT) {
    test(`a page with ${name} keeps its Contents`, async () => {
      const pdfDoc = await documentWith(pageCount, build);
      const before = pdfDoc.getPages().map((page) => page.node.get(CONTENTS));
      const objects = pdfDoc.context.enumerateIndirectObjects().length;
      assert.deepEqual(mergePageContentStreamArrays(pdfDoc, "max"), { mergedCount: 0, canonicalizedCount: 0 });
      assert.deepEqual(
        pdfDoc.getPages().map((page) => page.node.get(CONTENTS)),
        before,
      );
      assert.equal(pdfDoc.context.enumerateIndirectObjects().length, objects);
    });
  }

  test("level none merges nothing", async () => {
    const pdfDoc = await documentWith(1, (doc, [page], plain) =>
      page.set(CONTENTS, array(doc, [plain(DRAWING), plain(DRAWING)])),
    );
    assert.equal(mergePageContentStreamArrays(pdfDoc, "none").mergedCount, 0);
  });
});
