import assert from "node:assert/strict";
import { test } from "node:test";
import { loadPdfDocument } from "../../../src/zez-aduz/document/pdf-document";
import { stripNonDocumentMetadataReferences } from "../../../src/zez-aduz/optimize/metadata";
import { PDFDocument, PDFName, type PDFDict, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { registerObject } from "../support";

const METADATA = PDFName.of("Metadata");

// A catalogue with XMP, a page and a font sharing one packet, an image with
// its own, and a direct dictionary nested in an annotation holding another.
async function documentWithMetadata() {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage();
  const xmp = (text: string) =>
    pdfDoc.context.register(pdfDoc.context.stream(text, { Type: "Metadata", Subtype: "XML" }));
  const documentXmp = xmp("document");
  const sharedXmp = xmp("shared");
  const imageXmp = xmp("image");
  const nestedXmp = xmp("nested");
  pdfDoc.catalog.set(METADATA, documentXmp);
  page.node.set(METADATA, sharedXmp);
  const font = registerObject(pdfDoc, { Type: "Font", Subtype: "Type1", BaseFont: "Helvetica", Metadata: sharedXmp });
  const image = pdfDoc.context.register(
    pdfDoc.context.stream("\x00", {
      Type: "XObject",
      Subtype: "Image",
      Width: 1,
      Height: 1,
      BitsPerComponent: 8,
      ColorSpace: "DeviceGray",
      Metadata: imageXmp,
    }),
  );
  const annotation = registerObject(pdfDoc, {
    Type: "Annot",
    Subtype: "Text",
    Rect: [0, 0, 1, 1],
    Extra: { Metadata: nestedXmp },
  });
  return { pdfDoc, page, font, image, annotation, documentXmp, sharedXmp, imageXmp, nestedXmp };
}

test("high strips every indirect dictionary but the catalogue and deletes packets nothing holds", async () => {
  const doc = await documentWithMetadata();
  const { pdfDoc, context } = { pdfDoc: doc.pdfDoc, context: doc.pdfDoc.context };
  assert.equal(stripNonDocumentMetadataReferences(pdfDoc, "high"), 3);
  assert.equal(doc.page.node.has(METADATA), false);
  assert.equal((context.lookup(doc.font) as PDFDict).has(METADATA), false);
  assert.equal(pdfDoc.catalog.get(METADATA), doc.documentXmp);
  const alive = (ref: PDFRef) => context.lookup(ref) !== undefined;
  assert.deepEqual([doc.documentXmp, doc.sharedXmp, doc.imageXmp, doc.nestedXmp].map(alive), [
    true,
    false,
    false,
    true,
  ]);
});

test("the catalogue is the trailer's /Root even without /Type, and a packet something still names stays", async () => {
  const doc = await documentWithMetadata();
  doc.pdfDoc.catalog.delete(PDFName.of("Type"));
  // The image's packet is also named from a direct dictionary nested in the annotation.
  (doc.pdfDoc.context.lookup(doc.annotation) as PDFDict).set(PDFName.of("Also"), doc.imageXmp);
  const reloaded = await loadPdfDocument(await doc.pdfDoc.save({ useObjectStreams: false }));
  assert.equal(stripNonDocumentMetadataReferences(reloaded, "max"), 3);
  assert.ok(reloaded.catalog.get(METADATA), "the catalogue keeps its XMP");
  assert.ok(reloaded.context.lookup(doc.imageXmp), "a packet still referenced is kept");
  assert.equal(reloaded.context.lookup(doc.sharedXmp), undefined);
});

test("low and medium strip nothing", async () => {
  for (const level of ["none", "low", "medium", "unknown"]) {
    const { pdfDoc, page } = await documentWithMetadata();
    assert.equal(stripNonDocumentMetadataReferences(pdfDoc, level), 0, level);
    assert.ok(page.node.has(METADATA));
  }
});
