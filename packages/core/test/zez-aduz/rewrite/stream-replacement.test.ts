import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import { savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import {
  ensureUniqueFormUseForRewrite,
  LOST_PARENT_DO_MESSAGE,
  MISSING_DO_NAME_MESSAGE,
  replacePageContentStream,
} from "../../../src/zez-aduz/rewrite/stream-replacement";
import { PDFDict, PDFName, type PDFRawStream, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { collectPageTextOperations } from "../../../src/zez-aduz/text/page-text-operations";
import { assertQpdfCheckPasses } from "../support";
import { buildTextPdf, loadFixture, pdftotextPage, textLine } from "../text/text-fixtures";

async function formPage(extraNames: string[] = []) {
  const pdfDoc = await loadFixture(
    await buildTextPdf([{ contents: `${textLine(72, 700, "Body")}/Stamp Do\n` }], {
      Stamp: { content: textLine(72, 100, "Stamp text") },
    }),
  );
  const page = pdfDoc.getPage(0).node;
  const xObjects = page.lookup(PDFName.of("Resources"), PDFDict).lookup(PDFName.of("XObject"), PDFDict);
  const stampRef = xObjects.get(PDFName.of("Stamp")) as PDFRef;
  for (const name of extraNames) xObjects.set(PDFName.of(name), stampRef);
  const stamp = pdfDoc.context.lookup(stampRef) as PDFRawStream;
  stamp.dict.set(PDFName.of("DecodeParms"), pdfDoc.context.obj({ Predictor: 1 }));
  const walk = collectPageTextOperations({ node: page, doc: pdfDoc }, 1);
  return { pdfDoc, xObjects, plans: walk.streamPlans };
}

test("a private copy takes the first free counter, drops the encoding entries, and only its Do draws it", async () => {
  const { pdfDoc, xObjects, plans } = await formPage(["Stamp__pdfNext1"]);
  const original = plans[1].entry.stream;
  ensureUniqueFormUseForRewrite(pdfDoc, plans, 1);
  assert.equal(plans[1].entry.parentDoInvocation?.name, "Stamp__pdfNext2");
  assert.equal(
    plans[0].operationReplacements.get(plans[1].entry.parentDoInvocation?.operationIndex ?? -1),
    "/Stamp__pdfNext2 Do",
  );
  const copy = pdfDoc.context.lookup(xObjects.get(PDFName.of("Stamp__pdfNext2")) as PDFRef) as PDFRawStream;
  assert.equal(copy, plans[1].entry.stream);
  assert.notEqual(copy, original);
  assert.equal(copy.dict.has(PDFName.of("DecodeParms")), false);
  assert.equal(copy.dict.get(PDFName.of("Subtype")), PDFName.of("Form"));
  replacePageContentStream(pdfDoc, plans[1], textLine(72, 100, "Copy text"));
  replacePageContentStream(pdfDoc, plans[0], `${textLine(72, 700, "Body")}/Stamp__pdfNext2 Do\n`);
  const bytes = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
  assert.equal(pdftotextPage(bytes, 1), "Body Copy text");
  assertQpdfCheckPasses(bytes);
});

test("a copy whose invoking Do is gone or has no name fails with its sentence", async () => {
  const cases: [string, (plans: Awaited<ReturnType<typeof formPage>>["plans"]) => void, string][] = [
    [
      "the parent's operation is no Do",
      (plans) => {
        const invocation = plans[1].entry.parentDoInvocation;
        if (invocation) invocation.operationIndex = 0;
      },
      LOST_PARENT_DO_MESSAGE,
    ],
    [
      "the Do has no name operand",
      (plans) => {
        const invocation = plans[1].entry.parentDoInvocation;
        if (invocation) plans[0].operations[invocation.operationIndex].operands = [];
      },
      MISSING_DO_NAME_MESSAGE,
    ],
  ];
  for (const [name, damage, sentence] of cases) {
    const { pdfDoc, plans } = await formPage();
    damage(plans);
    assert.throws(
      () => ensureUniqueFormUseForRewrite(pdfDoc, plans, 1),
      (error: unknown) => error instanceof PdfEngineError && error.message === sentence,
      name,
    );
  }
});
