// Junk before the header: the stored copy of a file begins at "%PDF-" when
// the header lies within the first 1024 bytes, and pdf-lib then reads it
// as readers do (the cross-reference offsets no longer fit and are
// recovered); a file with no header there is kept as it is.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fromPdfHeader, looksLikePdfData } from "../../../public/js/elements/pdf-bytes.js";

const require = createRequire(import.meta.url);
const PDFLib = require("pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.js");

function withFile(bytes, use) {
  const folder = mkdtempSync(join(tmpdir(), "header-junk-"));
  try {
    const path = join(folder, "file.pdf");
    writeFileSync(path, bytes);
    return use(path);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function textPdf(text) {
  const doc = await PDFLib.PDFDocument.create();
  const page = doc.addPage([300, 200]);
  page.drawText(text, { x: 20, y: 100, font: await doc.embedFont(PDFLib.StandardFonts.Helvetica) });
  return doc.save({ useObjectStreams: false });
}

const junk = (length) => new Uint8Array(length).map((_, index) => 0x41 + (index % 26));
const joined = (...parts) => Uint8Array.from(parts.flatMap((part) => [...part]));

test("junk within the first 1024 bytes is dropped, and the rest reads as a PDF everywhere", async () => {
  const pdf = await textPdf("Behind the junk");
  for (const length of [1, 300, 1019]) {
    const stored = fromPdfHeader(joined(junk(length), pdf));
    assert.ok(looksLikePdfData(stored), `${length} bytes of junk`);
    assert.deepEqual(stored, pdf);
  }
  const stored = fromPdfHeader(joined(junk(700), pdf));
  const doc = await PDFLib.PDFDocument.load(stored);
  assert.equal(doc.getPageCount(), 1);
  const saved = await doc.save();
  withFile(saved, (path) => {
    execFileSync("qpdf", ["--check", path], { stdio: "pipe" });
    assert.match(execFileSync("pdftotext", [path, "-"], { encoding: "latin1" }), /Behind the junk/);
  });
});

test("a file without a header in its first 1024 bytes, or one that begins with it, is kept as it is", async () => {
  const pdf = await textPdf("Kept");
  for (const bytes of [joined(junk(1020), pdf), joined(junk(4000), pdf), pdf, new Uint8Array(0), junk(3)]) {
    assert.equal(fromPdfHeader(bytes), bytes);
  }
  assert.equal(looksLikePdfData(fromPdfHeader(joined(junk(1020), pdf))), false);
});
