// XFA flattening in Node (pdf.js's Node build drawing on @napi-rs/canvas):
// a hybrid form becomes one picture per page at the page sizes with its
// metadata, and its field value is read by tesseract from a render of the
// output; a purely dynamic XFA form is refused; the metadata copy and the
// canvas-to-PNG paths.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { HYBRID } from "../../fixtures/forms/make-form-fixtures.mjs";
import { ExportRefusal } from "../../../public/js/export/engine-seams.js";
import {
  DYNAMIC_XFA,
  NO_BYTES,
  NO_PNG_BLOB,
  NO_PNG_PAYLOAD,
  canvasToPngBytes,
  copyPdfDocumentMetadata,
  flattenXfaPdf,
  isDynamicXfaOnly,
} from "../../../public/js/forms/xfa-flatten.js";
import { PDFLib, attempt, formFixture, run, writeScratch } from "./support.mjs";

const require = createRequire(import.meta.url);
const { createCanvas } = require("@napi-rs/canvas");
const pdfjsLib = await import("pdfjs-dist/legacy/build/pdf.mjs");
const standardFontDataUrl = `${require.resolve("pdfjs-dist/package.json").replace(/package\.json$/, "")}standard_fonts/`;
const env = { PDFLib, pdfjsLib, createCanvas, documentOptions: { standardFontDataUrl } };
const load = (bytes) => PDFLib.PDFDocument.load(bytes, { updateMetadata: false });

/** The words tesseract reads on page `number` of the PDF at `path`, rendered at 100 dpi. */
function ocrPage(path, number) {
  const prefix = `${path}.page`;
  run("pdftoppm", ["-r", "100", "-f", String(number), "-l", String(number), "-png", "-singlefile", path, prefix]);
  return attempt("tesseract", [`${prefix}.png`, "-"]).stdout;
}

describe("flattening an XFA form to page pictures", () => {
  test("a hybrid form: one picture per page, the page sizes, the metadata, the field value legible", async () => {
    const bytes = formFixture("hybrid-xfa.pdf");
    const out = await flattenXfaPdf(await load(bytes), bytes, env);
    const path = writeScratch(out, "flat.pdf");
    assert.equal(attempt("qpdf", ["--check", path]).status, 0);
    const images = run("pdfimages", ["-list", path])
      .trim()
      .split("\n")
      .slice(2)
      .map((line) => line.trim().split(/\s+/));
    assert.deepEqual(
      images.map((columns) => columns[0]),
      ["1", "2"],
      "one picture on each page",
    );
    const info = run("pdfinfo", ["-f", "1", "-l", "2", path]);
    assert.match(info, /Title:\s+Hybrid XFA form/);
    assert.match(info, /Author:\s+Quillspan tests/);
    assert.match(info, /Page\s+1 size:\s+612 x 792 pts/);
    assert.match(info, /Page\s+2 size:\s+420 x 595 pts/);
    // No text or field is left: the pages are pictures only.
    assert.equal(run("pdftotext", [path, "-"]).trim(), "");
    assert.match(ocrPage(path, 1), new RegExp(HYBRID.value));
    assert.match(ocrPage(path, 2), /Second page/);
    // The source bytes are still whole (pdf.js was given a copy).
    assert.equal(bytes.subarray(0, 5).toString("latin1"), "%PDF-");
  });

  test("a purely dynamic XFA form and missing bytes are refused", async () => {
    const bytes = formFixture("dynamic-xfa.pdf");
    const source = await load(bytes);
    assert.equal(isDynamicXfaOnly(source, PDFLib), true);
    assert.equal(isDynamicXfaOnly(await load(formFixture("hybrid-xfa.pdf")), PDFLib), false);
    // Also once pdf-lib's form access has dropped the /XFA entry, as the export's save does.
    const stripped = await load(bytes);
    stripped.getForm();
    assert.equal(isDynamicXfaOnly(stripped, PDFLib), true);
    await assert.rejects(
      flattenXfaPdf(source, bytes, env),
      (error) => error instanceof ExportRefusal && error.message === DYNAMIC_XFA,
    );
    await assert.rejects(flattenXfaPdf(source, new Uint8Array(0), env), { message: NO_BYTES });
    await assert.rejects(flattenXfaPdf(source, null, env), { message: NO_BYTES });
  });
});

describe("metadata and PNG bytes", () => {
  test("metadata present in the source is copied; keywords given as text are split", async () => {
    const source = await PDFLib.PDFDocument.create({ updateMetadata: false });
    source.setTitle("T");
    source.setAuthor("A");
    source.setCreationDate(new Date("2020-02-02T00:00:00Z"));
    source.getInfoDict().set(PDFLib.PDFName.of("Keywords"), PDFLib.PDFString.of(" alpha, beta ,,gamma "));
    const target = await PDFLib.PDFDocument.create({ updateMetadata: false });
    copyPdfDocumentMetadata(source, target);
    const info = run("pdfinfo", [writeScratch(await target.save(), "meta.pdf")]);
    assert.match(info, /Title:\s+T\n/);
    assert.match(info, /Author:\s+A\n/);
    assert.match(info, /Keywords:\s+alpha beta gamma\n/);
    assert.match(info, /CreationDate:\s+Sun Feb\s+2 00:00:00 2020/);
    assert.doesNotMatch(info, /Subject:|Producer:/);
  });

  test("a canvas's PNG: from its blob, from its data URL, and the two refusals", async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const blobCanvas = { toBlob: (done, type) => done(type === "image/png" ? new Blob([png]) : null) };
    assert.deepEqual(await canvasToPngBytes(blobCanvas), png);
    const urlCanvas = { toDataURL: () => `data:image/png;base64,${Buffer.from(png).toString("base64")}` };
    assert.deepEqual(await canvasToPngBytes(urlCanvas), png);
    await assert.rejects(canvasToPngBytes({ toBlob: (done) => done(null) }), { message: NO_PNG_BLOB });
    await assert.rejects(canvasToPngBytes({ toDataURL: () => "data:," }), { message: NO_PNG_PAYLOAD });
  });
});
