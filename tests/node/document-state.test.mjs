// The loaded-bytes helpers of the editor page: which chosen files open, image page sizes, the password prompt's
// message, the snapshot rules of the loaded-bytes state and the open file's name.
import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.window = globalThis;
const { normalizeMergeFileType, isPdfFile, isAppendablePdfFile } =
  await import("../../public/js/document/file-types.js");
const { imagePageSize } = await import("../../public/js/document/image-import.js");
const { passwordPromptMessage } = await import("../../public/js/document/password-prompt.js");
const state = await import("../../public/js/state/loaded-state.js");
const documentName = await import("../../public/js/state/document-name.js");
const { keepPublishedValuesOn, publishOnto } = await import("./support/window-publication.mjs");
keepPublishedValuesOn(window);

const pdfBytes = (length) => {
  const bytes = new Uint8Array(length).fill(0x20);
  bytes.set([0x25, 0x50, 0x44, 0x46, 0x2d]);
  return bytes;
};

test("chosen files are PDFs, images or unsupported by type and name", () => {
  const cases = [
    [{ name: "a.pdf", type: "" }, "pdf"],
    [{ name: "A.PDF", type: "" }, "pdf"],
    [{ name: "scan", type: "application/pdf" }, "pdf"],
    [{ name: "x", type: "Application/PDF" }, "pdf"],
    [{ name: "p.png", type: "" }, "image"],
    [{ name: "p", type: "image/png" }, "image"],
    [{ name: "p.JPEG", type: "" }, "image"],
    [{ name: "p.jpg", type: "" }, "image"],
    [{ name: "p", type: "image/jpg" }, "image"],
    [{ name: "p", type: "IMAGE/JPEG" }, "image"],
    [{ name: "anim.gif", type: "image/gif" }, "unsupported"],
    [{ name: "notes.txt", type: "text/plain" }, "unsupported"],
    [{ name: "pdf.txt", type: "" }, "unsupported"],
    [{}, "unsupported"],
  ];
  for (const [file, expected] of cases) assert.equal(normalizeMergeFileType(file), expected, JSON.stringify(file));
  assert.equal(isPdfFile({ name: "x.Pdf", type: "" }), true);
  assert.equal(isPdfFile({ name: "x", type: "application/x-pdf" }), false);
  assert.equal(isAppendablePdfFile({ name: "x", type: "application/x-pdf" }), true);
  assert.equal(isAppendablePdfFile({ name: "x.png", type: "image/png" }), false);
});

test("an image page's long edge is 792 points", () => {
  const cases = [
    [
      [4000, 3000],
      [792, 594],
    ],
    [
      [3000, 4000],
      [594, 792],
    ],
    [
      [300, 400],
      [594, 792],
    ],
    [
      [200, 100],
      [792, 396],
    ],
    [
      [1, 1],
      [792, 792],
    ],
  ];
  for (const [[width, height], expected] of cases) {
    const size = imagePageSize(width, height);
    assert.deepEqual([size.width, size.height], expected);
  }
  for (const bad of [
    [0, 10],
    [10, 0],
    [Number.NaN, 5],
  ])
    assert.throws(() => imagePageSize(...bad), /positive/);
});

test("the password prompt names the file in quotes, or this PDF", () => {
  assert.equal(
    passwordPromptMessage("report.pdf"),
    '"report.pdf" is password protected. Enter its password to open and edit it.',
  );
  assert.equal(passwordPromptMessage(null), "this PDF is password protected. Enter its password to open and edit it.");
  assert.equal(passwordPromptMessage(""), "this PDF is password protected. Enter its password to open and edit it.");
});

test("stored bytes are copies, published on window, and refresh the Word-export snapshot", () => {
  state.clearLoadedState();
  const bytes = pdfBytes(2000);
  state.setDecryptedPdfDataValue(bytes);
  assert.notEqual(window.decryptedPdfData, bytes);
  assert.deepEqual(window.decryptedPdfData, bytes);
  assert.deepEqual(window.docxExportSourcePdfData, bytes);
  bytes[10] = 1;
  assert.equal(window.decryptedPdfData[10], 0x20);

  // A small candidate does not replace a large snapshot unless forced.
  state.setDecryptedPdfDataValue(pdfBytes(500));
  assert.equal(window.decryptedPdfData.length, 500);
  assert.equal(window.docxExportSourcePdfData.length, 2000);
  state.setDecryptedPdfDataValue(pdfBytes(600), { forceDocxSource: true });
  assert.equal(window.docxExportSourcePdfData.length, 600);
  state.setDecryptedPdfDataValue(pdfBytes(3000), { refreshDocxSource: false });
  assert.equal(window.docxExportSourcePdfData.length, 600);

  assert.equal(state.updateDocxExportSourcePdfData(new Uint8Array(3000), { force: true }), false);
  assert.equal(state.updateDocxExportSourcePdfData(pdfBytes(999)), true);
});

test("the first-ingest snapshot takes only PDF data of 1000 bytes or more", () => {
  state.clearLoadedState();
  assert.equal(state.setOriginalDocxExportSourcePdfData(pdfBytes(999)), false);
  assert.equal(window.originalDocxExportSourcePdfData, null);
  assert.equal(state.setOriginalDocxExportSourcePdfData(new Uint8Array(5000)), false);
  assert.equal(state.setOriginalDocxExportSourcePdfData(pdfBytes(1000)), true);
  assert.equal(window.originalDocxExportSourcePdfData.length, 1000);
  state.clearLoadedState();
  assert.equal(window.originalDocxExportSourcePdfData, null);
  assert.equal(window.currentPdf, null);
});

test("the file name is live on the window: a write either side is seen by the other, and a value set before is kept", () => {
  const target = { originalPDFFilename: "set-early.pdf" };
  publishOnto(target, "state/document-name.js", documentName.windowPublication);
  assert.equal(documentName.getOriginalPDFFilename(), "set-early.pdf");
  documentName.setOriginalPDFFilename("report.pdf");
  assert.equal(target.originalPDFFilename, "report.pdf");
  target.originalPDFFilename = "other.pdf";
  assert.equal(documentName.getOriginalPDFFilename(), "other.pdf");
  target.originalPDFFilename = undefined;
  assert.equal(target.originalPDFFilename, null);
  assert.ok(Object.keys(target).includes("originalPDFFilename"), "enumerable like the other published names");
});
