// Split parts, read back by qpdf, pdfinfo, pdftotext and unzip: each part
// holds exactly its pages, keeps a working form, needs the password when
// one is given, and the archive holds every part under a unique name.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { buildSplitParts, packSplitArchive } from "../../../../public/js/export/split/split-parts.js";
import { buildSplits } from "../../../../public/js/export/split/split-ranges.js";
import { revision6Entries } from "../../../../packages/core/src/encryption/index.ts";
import { PDFLib, attempt, pageTexts, qpdfCheck, qpdfFieldValues, run, writeScratch } from "../support.mjs";

const JSZip = createRequire(import.meta.url)("jszip");
const PASSWORD = "split secret";
const pageMarker = (n) => `SPLIT-PAGE-${n}`;

// Ten pages, each printing its marker; a text field "group.note" on page 2
// (a child of a non-terminal field, so the part must find the top field)
// and a check box "agree" on page 9.
async function tenPages() {
  const doc = await PDFLib.PDFDocument.create();
  const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
  for (let n = 1; n <= 10; n++) doc.addPage([612, 792]).drawText(pageMarker(n), { x: 72, y: 720, size: 18, font });
  const form = doc.getForm();
  form.createTextField("group.note").addToPage(doc.getPage(1), { x: 72, y: 600, width: 200, height: 24, font });
  form.createCheckBox("agree").addToPage(doc.getPage(8), { x: 72, y: 560, width: 18, height: 18 });
  return doc.save();
}

async function partsOf(splitType, options, partOptions = {}) {
  const source = await PDFLib.PDFDocument.load(await tenPages());
  const splits = buildSplits(splitType, source.getPageCount(), { pattern: "a_p{{range}}", ...options });
  return buildSplitParts(source, splits, { PDFLib, revision6Entries, ...partOptions });
}

const pageCount = (path, password) =>
  Number(/Pages:\s+(\d+)/.exec(run("pdfinfo", [...(password ? ["-upw", password] : []), path]))[1]);

describe("parts of an interval split", async () => {
  const parts = await partsOf("interval", { interval: 3 });
  test("four parts with 3, 3, 3 and 1 pages, each holding only its own pages", () => {
    assert.deepEqual(
      parts.map((part) => part.name),
      ["a_p1-3.pdf", "a_p4-6.pdf", "a_p7-9.pdf", "a_p10.pdf"],
    );
    const expected = [[1, 2, 3], [4, 5, 6], [7, 8, 9], [10]];
    parts.forEach((part, index) => {
      const path = writeScratch(part.bytes, part.name);
      assert.equal(qpdfCheck(path).status, 0, qpdfCheck(path).stderr);
      assert.equal(pageCount(path), expected[index].length);
      const texts = pageTexts(path, expected[index].length);
      assert.deepEqual(texts, expected[index].map(pageMarker));
    });
  });
  test("the form goes with its widgets and still takes a value", async () => {
    const fieldsOf = (part) => qpdfFieldValues(writeScratch(part.bytes, part.name));
    assert.deepEqual(Object.keys(fieldsOf(parts[0])), ["group.note"]);
    assert.deepEqual(Object.keys(fieldsOf(parts[1])), []);
    assert.deepEqual(Object.keys(fieldsOf(parts[2])), ["agree"]);
    const filled = await PDFLib.PDFDocument.load(parts[0].bytes);
    filled.getForm().getTextField("group.note").setText("FILLED-IN-PART");
    const path = writeScratch(await filled.save(), "filled.pdf");
    assert.equal(qpdfFieldValues(path)["group.note"], "FILLED-IN-PART");
    assert.match(run("pdftotext", [path, "-"]), /FILLED-IN-PART/);
  });
});

test("with a password every part opens only with it", async () => {
  const parts = await partsOf("single", {}, { password: PASSWORD });
  assert.equal(parts.length, 10);
  for (const [index, part] of parts.entries()) {
    const path = writeScratch(part.bytes, part.name);
    assert.notEqual(attempt("pdfinfo", [path]).status, 0, `${part.name} opens without the password`);
    assert.equal(qpdfCheck(path, PASSWORD).status, 0);
    assert.deepEqual(pageTexts(path, 1, PASSWORD), [pageMarker(index + 1)]);
    assert.match(run("qpdf", ["--show-encryption", `--password=${PASSWORD}`, path]), /AESv3/);
  }
});

test("the archive keeps two parts of the same name as two entries", async () => {
  const parts = await partsOf("range", { rangeStr: "1-3, 1-5", pattern: "cut-{{page}}" });
  const archive = await packSplitArchive(parts, JSZip);
  const zipPath = writeScratch(Buffer.from(await archive.arrayBuffer()), "parts.zip");
  assert.deepEqual(run("unzip", ["-Z1", zipPath]).trim().split("\n"), ["cut-1.pdf", "cut-1 (2).pdf"]);
  const second = writeScratch(Buffer.from(run("unzip", ["-p", zipPath, "cut-1 (2).pdf"]), "latin1"), "second.pdf");
  assert.equal(pageCount(second), 5);
});

test("a page outside the document and a missing ZIP library reject", async () => {
  const source = await PDFLib.PDFDocument.load(await tenPages());
  await assert.rejects(buildSplitParts(source, [{ name: "x.pdf", pages: [10] }], { PDFLib }));
  await assert.rejects(packSplitArchive([{ name: "a.pdf", bytes: new Uint8Array(1) }], undefined), /JSZip/);
});
