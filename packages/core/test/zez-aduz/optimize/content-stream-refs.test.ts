import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  collectFormXObjectStreamRefs,
  collectPageContentStreamRefs,
  type PageContentStreamTarget,
  replacePageContentStreamTarget,
  resolvePageContentStreamTarget,
} from "../../../src/zez-aduz/optimize/content-stream-refs";
import {
  PDFArray,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFRef,
  type PDFStream,
} from "../../../src/zez-aduz/streams/pdf-library";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";

const CONTENTS = PDFName.of("Contents");

function contentStream(pdfDoc: PDFDocument, text: string): PDFStream {
  return pdfDoc.context.stream(text);
}

/** A readable summary of a target: its kind, the pages and the text of the stream it holds. */
function describeTarget(pdfDoc: PDFDocument, target: PageContentStreamTarget): string {
  const stream = resolvePageContentStreamTarget(pdfDoc, target);
  const text = stream ? latin1BytesToString(stream.getContents()) : "-";
  if (target.kind === "reference") return `reference ${target.pageIndexes.join(",")} ${text}`;
  if (target.kind === "arraySlot") return `arraySlot ${target.pageIndex}:${target.slot} ${text}`;
  return `direct ${target.pageIndex} ${text}`;
}

/**
 * Six pages: a stream by reference; an array of that stream again, a second
 * reference, a direct stream, a number and a reference to a non-stream; a
 * reference to an array; a direct stream; a number; no /Contents.
 */
async function mixedContentsDocument(): Promise<PDFDocument> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const pages = Array.from({ length: 6 }, () => pdfDoc.addPage().node);
  const a = context.register(contentStream(pdfDoc, "A"));
  const b = context.register(contentStream(pdfDoc, "B"));
  const c = context.register(contentStream(pdfDoc, "C"));
  const notStream = context.register(context.obj({ Type: "Nothing" }));
  pages[0].set(CONTENTS, a);
  pages[1].set(CONTENTS, context.obj([a, b, contentStream(pdfDoc, "D1"), 7, notStream, a]));
  pages[2].set(CONTENTS, context.register(context.obj([c])));
  pages[3].set(CONTENTS, contentStream(pdfDoc, "D3"));
  pages[4].set(CONTENTS, PDFNumber.of(3));
  pages[5].delete(CONTENTS);
  return pdfDoc;
}

describe("collectPageContentStreamRefs", () => {
  test("references first in order of first use, each listing its pages once, then direct streams in page order", async () => {
    const pdfDoc = await mixedContentsDocument();
    assert.deepEqual(
      collectPageContentStreamRefs(pdfDoc).map((target) => describeTarget(pdfDoc, target)),
      ["reference 0,1 A", "reference 1 B", "reference 2 C", "arraySlot 1:2 D1", "direct 3 D3"],
    );
  });

  test("a replacement keeps a reference's object number and registers direct streams as new objects", async () => {
    const pdfDoc = await mixedContentsDocument();
    const targets = collectPageContentStreamRefs(pdfDoc);
    const before = pdfDoc.context.enumerateIndirectObjects().length;
    for (const target of targets) {
      const old = resolvePageContentStreamTarget(pdfDoc, target);
      replacePageContentStreamTarget(
        pdfDoc,
        target,
        contentStream(pdfDoc, `new ${latin1BytesToString(old!.getContents())}`),
      );
    }
    assert.equal(pdfDoc.context.enumerateIndirectObjects().length, before + 2);
    assert.deepEqual(
      targets.map((target) => describeTarget(pdfDoc, target)),
      ["reference 0,1 new A", "reference 1 new B", "reference 2 new C", "arraySlot 1:2 new D1", "direct 3 new D3"],
    );
    const pages = pdfDoc.getPages().map((page) => page.node);
    const slot = (pages[1].lookup(CONTENTS) as PDFArray).get(2);
    assert.ok(slot instanceof PDFRef, "the array slot now holds a reference");
    assert.ok(pages[3].get(CONTENTS) instanceof PDFRef, "the page's /Contents now is a reference");
    assert.equal((pages[0].get(CONTENTS) as PDFRef).toString(), (targets[0] as { ref: PDFRef }).ref.toString());
  });
});

describe("collectFormXObjectStreamRefs", () => {
  test("indirect streams of /Type /XObject and /Subtype /Form, in object-number order", async () => {
    const pdfDoc = await PDFDocument.create();
    const { context } = pdfDoc;
    pdfDoc.addPage();
    const form = (entries: Record<string, unknown>) => context.stream("0 0 m", entries as never);
    const late = context.nextRef();
    const first = context.register(form({ Type: "XObject", Subtype: "Form", BBox: [0, 0, 1, 1] }));
    context.register(form({ Subtype: "Form", BBox: [0, 0, 1, 1] }));
    context.register(form({ Type: "XObject", Subtype: "Image", Width: 1, Height: 1 }));
    context.register(context.obj({ Type: "XObject", Subtype: "Form" }));
    const second = context.register(form({ Type: "XObject", Subtype: "Form", BBox: [0, 0, 2, 2] }));
    context.assign(late, form({ Type: "XObject", Subtype: "Form", BBox: [0, 0, 3, 3] }));
    assert.deepEqual(collectFormXObjectStreamRefs(pdfDoc).map(String), [late, first, second].map(String));
    assert.ok(late.objectNumber < first.objectNumber);
  });
});
