import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { type PDFArray, PDFDict, PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { pruneUnreachablePdfObjects } from "../../../src/zez-aduz/document/prune";
import { assertQpdfCheckPasses, qpdfObjectNumbers, registerObject, runTool, withTempPdf } from "../support";

const SHORT_CHAIN_LENGTH = 100;
// Deep enough to overflow the stack of a recursive walk.
const DEEP_CHAIN_LENGTH = 50_000;

/**
 * A two-page document whose first page got new contents, plus objects that
 * nothing reaches: the old contents, an object named only inside the new
 * content stream's text, and a cycle of two. An object referenced only by
 * /Info and a chain of `chainLength` arrays under the catalogue stay reachable.
 */
async function documentWithOrphans(chainLength: number) {
  const created = await PDFDocument.create();
  created.addPage().drawText("old first page");
  created.addPage().drawText("second page");
  const pdfDoc = await loadPdfDocument(await created.save({ useObjectStreams: false }));
  const page = pdfDoc.getPage(0).node;
  const oldContents = (page.Contents() as PDFArray).asArray() as PDFRef[];

  const namedInStreamOnly = registerObject(pdfDoc, { Note: "only named in a stream" });
  const newContents = pdfDoc.context.register(
    pdfDoc.context.flateStream(`% ${namedInStreamOnly.toString()}\nBT /F1 12 Tf 10 10 Td (new) Tj ET`),
  );
  page.set(PDFName.of("Contents"), newContents);

  const cycleA = registerObject(pdfDoc, {});
  const cycleB = registerObject(pdfDoc, { Other: cycleA });
  pdfDoc.context.lookup(cycleA, PDFDict).set(PDFName.of("Other"), cycleB);

  const infoOnly = registerObject(pdfDoc, { Kept: true });
  pdfDoc.context.lookup(pdfDoc.context.trailerInfo.Info, PDFDict).set(PDFName.of("Extra"), infoOnly);

  let link = registerObject(pdfDoc, { End: true });
  for (let index = 0; index < chainLength; index += 1) link = registerObject(pdfDoc, [link]);
  pdfDoc.catalog.set(PDFName.of("DeepChain"), link);

  return { pdfDoc, unreachable: [...oldContents, namedInStreamOnly, cycleA, cycleB], infoOnly };
}

test("prune deletes exactly the unreachable objects; qpdf finds the same set reachable", async () => {
  const { pdfDoc, unreachable, infoOnly } = await documentWithOrphans(SHORT_CHAIN_LENGTH);
  const unpruned = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
  const before = pdfDoc.context.enumerateIndirectObjects().length;

  const deleted = pruneUnreachablePdfObjects(pdfDoc);

  assert.equal(deleted, unreachable.length);
  assert.equal(pdfDoc.context.enumerateIndirectObjects().length, before - deleted);
  for (const ref of unreachable) assert.equal(pdfDoc.context.lookup(ref), undefined, ref.toString());
  assert.ok(pdfDoc.context.lookup(infoOnly), "an object referenced only from /Info survives");

  const pruned = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
  assertQpdfCheckPasses(pruned);
  // qpdf writes only what the trailer reaches: its rewrite of the unpruned
  // file must hold as many objects as ours after pruning.
  const qpdfRewrite = withTempPdf(unpruned, (path) => {
    runTool("qpdf", ["--object-streams=disable", path, `${path}.out.pdf`]);
    return new Uint8Array(readFileSync(`${path}.out.pdf`));
  });
  assert.equal(qpdfObjectNumbers(pruned).length, qpdfObjectNumbers(qpdfRewrite).length);
  assert.match(
    withTempPdf(pruned, (path) => runTool("pdfinfo", [path])),
    /Pages:\s+2\b/,
  );
});

test("prune walks a very deep reference chain without recursion", async () => {
  const { pdfDoc, unreachable } = await documentWithOrphans(DEEP_CHAIN_LENGTH);
  assert.equal(pruneUnreachablePdfObjects(pdfDoc), unreachable.length);
});

test("prune of a document where everything is reachable deletes nothing", async () => {
  const created = await PDFDocument.create();
  created.addPage().drawText("page");
  const pdfDoc = await loadPdfDocument(await created.save());
  assert.equal(pruneUnreachablePdfObjects(pdfDoc), 0);
});
