import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import { createPdfJsDocumentOpener, type PdfJsModule } from "../../../src/zez-aduz/document/pdfjs-opener";

const STANDARD_FONTS = fileURLToPath(
  new URL("../../../../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url),
);

// Under Node the engines get pdf.js's legacy build through the same opener.
const openInNode = createPdfJsDocumentOpener(
  async () => (await import("pdfjs-dist/legacy/build/pdf.mjs")) as unknown as PdfJsModule,
);

test("the Node opener reads a document's text", async () => {
  const created = await PDFDocument.create();
  created.addPage().drawText("Hello from the opener", { x: 50, y: 700 });
  const bytes = await created.save();
  const task = await openInNode(bytes, { standardFontDataUrl: STANDARD_FONTS });
  try {
    const document = await task.promise;
    const content = await (await document.getPage(1)).getTextContent();
    const text = content.items.map((item) => ("str" in item ? item.str : "")).join("");
    assert.equal(text, "Hello from the opener");
  } finally {
    await task.destroy();
  }
});

test("getDocument gets a copy of the data, XFA off unless asked, other options passed through", async () => {
  const calls: Record<string, unknown>[] = [];
  const opener = createPdfJsDocumentOpener(async () => ({
    getDocument(source) {
      calls.push(source as Record<string, unknown>);
      return { promise: Promise.resolve() } as never;
    },
  }));
  const data = Uint8Array.from([1, 2, 3]);
  await opener(data);
  await opener(data.buffer, { enableXfa: true, isEvalSupported: false });
  // What a caller cannot loosen: eval stays off and images stay bounded.
  await opener(data, { isEvalSupported: true, maxImageSize: -1, disableFontFace: true });
  await opener(data, { maxImageSize: 1000 });
  assert.deepEqual(
    [calls[2].isEvalSupported, calls[2].maxImageSize, calls[2].disableFontFace],
    [false, 8192 * 8192, true],
  );
  assert.equal(calls[0].isEvalSupported, false);
  assert.equal(calls[0].maxImageSize, 8192 * 8192);
  assert.equal(calls[3].maxImageSize, 1000);
  assert.notEqual(calls[0].data, data);
  assert.deepEqual(calls[0].data, data);
  assert.equal(calls[0].enableXfa, false);
  assert.equal(calls[1].enableXfa, true);
  assert.equal(calls[1].isEvalSupported, false);
  assert.deepEqual([...(calls[1].data as Uint8Array)], [1, 2, 3]);
});
