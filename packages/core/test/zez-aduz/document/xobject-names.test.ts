import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { PDFDict, PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { removeUnusedXObjectName, removeUnusedXObjectNames } from "../../../src/zez-aduz/document/xobject-names";

/**
 * A page whose resources hold the XObject dictionary `shared` with a form
 * Fm1 and images Im1 and Im2; the page draws `pageContent`.
 */
async function fixture(pageContent: string) {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const image = () => context.register(context.stream("x", { Type: "XObject", Subtype: "Image", Width: 1, Height: 1 }));
  const form = context.register(
    context.stream("0 0 1 1 re f", { Type: "XObject", Subtype: "Form", BBox: [0, 0, 1, 1] }),
  );
  const shared = context.obj({ Fm1: form, Im1: image(), Im2: image() }) as PDFDict;
  const sharedRef = context.register(shared);
  const page = pdfDoc.addPage();
  page.node.set(PDFName.of("Resources"), context.obj({ XObject: sharedRef }));
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(pageContent)));
  return { pdfDoc, shared, sharedRef };
}

function addStream(pdfDoc: PDFDocument, content: string, dict: Record<string, unknown>): PDFRef {
  return pdfDoc.context.register(pdfDoc.context.flateStream(content, dict as never));
}

describe("removeUnusedXObjectName", () => {
  test("an undrawn name is deleted; a drawn one stays; an absent one answers false", async () => {
    const { pdfDoc, shared } = await fixture("q /Fm1 Do Q");
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), true);
    assert.equal(shared.has(PDFName.of("Im1")), false);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "/Fm1"), false);
    assert.equal(shared.has(PDFName.of("Fm1")), true);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Missing"), false);
  });

  test("a name still drawn by a Type3 glyph procedure sharing the dictionary stays", async () => {
    const { pdfDoc, shared, sharedRef } = await fixture("BT /T3 1 Tf (a) Tj ET");
    const glyph = addStream(pdfDoc, "0 0 d0 /Im1 Do", {});
    pdfDoc.context.register(
      pdfDoc.context.obj({
        Type: "Font",
        Subtype: "Type3",
        CharProcs: { a: glyph },
        Resources: { XObject: sharedRef },
      }),
    );
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), false);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im2"), true);
  });

  test("forms and tiling patterns that draw through the dictionary count", async () => {
    const { pdfDoc, shared, sharedRef } = await fixture("");
    addStream(pdfDoc, "/Im1 Do", { Subtype: "Form", Resources: { XObject: sharedRef } });
    addStream(pdfDoc, "/Im2 Do", { PaintType: 1, Resources: { XObject: sharedRef } });
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), false);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im2"), false);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Fm1"), true);
  });

  test("content drawing through an equal but different dictionary does not count", async () => {
    const { pdfDoc, shared } = await fixture("");
    const copy = shared.clone();
    addStream(pdfDoc, "/Im1 Do", { Subtype: "Form", Resources: { XObject: pdfDoc.context.register(copy) } });
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), true);
  });

  test("a form without /Resources counts, since it draws with the resources of its caller", async () => {
    const { pdfDoc, shared } = await fixture("");
    addStream(pdfDoc, "/Im1 Do", { Subtype: "Form" });
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), false);
  });

  test("the name written with #xx escapes in the content still counts", async () => {
    const { pdfDoc, shared } = await fixture("/Im#31 Do");
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), false);
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im2"), true);
  });

  test("names only inside strings or as other operands do not count", async () => {
    const { pdfDoc, shared } = await fixture("(/Im1 Do) Tj /Im1 /P <</A /Im1>> BDC EMC");
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), true);
  });

  test("an undecodable content stream counts as drawing every name", async () => {
    const { pdfDoc, shared } = await fixture("");
    const page = pdfDoc.getPage(0).node;
    page.set(
      PDFName.of("Contents"),
      pdfDoc.context.register(pdfDoc.context.stream("\x01\x02", { Filter: "DCTDecode" })),
    );
    assert.equal(removeUnusedXObjectName(pdfDoc, shared, "Im1"), false);
  });
});

describe("removeUnusedXObjectNames", () => {
  test("names judged together: each drawn by some content stays, the others go, whatever content draws them", async () => {
    const { pdfDoc, shared, sharedRef } = await fixture("q /Im2 Do Q");
    // A second page draws Fm1 through the same dictionary; a form there draws nothing.
    const second = pdfDoc.addPage();
    second.node.set(PDFName.of("Resources"), pdfDoc.context.obj({ XObject: sharedRef }));
    second.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.flateStream("/Fm#31 Do")));
    const removed = removeUnusedXObjectNames(pdfDoc, shared, ["/Fm1", "Im1", PDFName.of("Im2"), "Missing"]);
    assert.deepEqual(
      removed.map((name) => name.decodeText()),
      ["Im1"],
    );
    assert.deepEqual(
      shared.keys().map((key) => key.decodeText()),
      ["Fm1", "Im2"],
    );
    pdfDoc
      .getPage(0)
      .node.set(
        PDFName.of("Contents"),
        pdfDoc.context.register(pdfDoc.context.stream("\x01", { Filter: "DCTDecode" })),
      );
    assert.deepEqual(removeUnusedXObjectNames(pdfDoc, shared, ["Fm1", "Im2"]), []);
  });
});
