// What the export adds to a page whose stored content a reader cannot
// finish shows in every reader: the stored content moves into a form of
// its own. Read back by pdftotext and seen in a pdftoppm render.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  contentEndsClosed,
  contentEntries,
  keepDamagedContentApart,
} from "../../../public/js/export/damaged-content.js";
import { streamObject, writePdf, zerosZlibStream } from "../../fixtures/hostile/hostile-documents.mjs";

const require = createRequire(import.meta.url);
const PDFLib = require("pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.js");
const encoder = new TextEncoder();

// One 612 x 792 page drawing the content stream object `content` (text or bytes) with Helvetica as /F1.
function onePage(content) {
  return writePdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    content,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ]).bytes;
}

const plainStream = (text) => streamObject("", encoder.encode(text));

const FIXTURES = {
  "content that ends inside a string": onePage(
    plainStream("BT /F1 24 Tf 40 700 Td (Stored line) Tj ET BT 40 650 Td (never closed"),
  ),
  "content that ends inside an array": onePage(plainStream("BT /F1 24 Tf 40 700 Td (Stored line) Tj ET [1 2")),
  "content past the inflate limit": onePage(streamObject("/Filter /FlateDecode", zerosZlibStream(80 * 1024 * 1024))),
};

function tool(bytes, run) {
  const folder = mkdtempSync(join(tmpdir(), "damaged-content-"));
  try {
    const path = join(folder, "out.pdf");
    writeFileSync(path, bytes);
    return run(path, folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Dark pixels of a 36 dpi grey render inside the PDF rectangle [x0, y0, x1, y1] of a 792 pt high page.
function darkPixelsIn(bytes, [x0, y0, x1, y1]) {
  return tool(bytes, (path, folder) => {
    execFileSync("pdftoppm", ["-r", "36", "-gray", "-singlefile", path, join(folder, "render")], { stdio: "pipe" });
    const pgm = readFileSync(join(folder, "render.pgm"));
    const [header, width, height] = pgm.toString("latin1", 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/u);
    const data = pgm.subarray(header.length);
    const scale = 36 / 72;
    let dark = 0;
    for (let y = Math.floor((792 - y1) * scale); y < Math.ceil((792 - y0) * scale) && y < Number(height); y += 1) {
      for (let x = Math.floor(x0 * scale); x < Math.ceil(x1 * scale) && x < Number(width); x += 1) {
        if (data[y * Number(width) + x] < 128) dark += 1;
      }
    }
    return dark;
  });
}

async function exportWithText(input) {
  const doc = await PDFLib.PDFDocument.load(input);
  const [page] = doc.getPages();
  const before = contentEntries(page, PDFLib);
  page.drawText("Added words", { x: 40, y: 400, size: 24, font: await doc.embedFont(PDFLib.StandardFonts.Helvetica) });
  const changed = keepDamagedContentApart(page, before, { PDFLib, outputPage: 1 });
  return { bytes: await doc.save({ useObjectStreams: false }), changed };
}

for (const [name, input] of Object.entries(FIXTURES)) {
  test(`a text added over ${name} is read and rendered`, async () => {
    const { bytes, changed } = await exportWithText(input);
    assert.equal(changed, true);
    tool(bytes, (path) => execFileSync("qpdf", ["--check", path], { stdio: "pipe" }));
    const text = tool(bytes, (path) => execFileSync("pdftotext", [path, "-"], { encoding: "latin1", stdio: "pipe" }));
    assert.match(text, /Added words/u);
    if (!name.includes("inflate")) assert.match(text, /Stored line/u);
    assert.ok(darkPixelsIn(bytes, [36, 395, 200, 425]) > 20, "the added words are not drawn");
  });
}

test("a page whose content ends closed keeps it as it is", async () => {
  const { bytes, changed } = await exportWithText(onePage(plainStream("BT /F1 24 Tf 40 700 Td (Stored line) Tj ET")));
  assert.equal(changed, false);
  assert.doesNotMatch(Buffer.from(bytes).toString("latin1"), /\/Orig Do/u);
});

test("the end-state check", () => {
  const cases = [
    ["BT (a) Tj ET", true],
    ["BT (a\\) Tj ET", false],
    ["BT (a (b) c) Tj ET", true],
    ["[1 2", false],
    ["<< /A 1", false],
    ["<4142", false],
    ["BT /F1 1 Tf", false],
    ["BI /W 1 /H 1 ID \x00\x01 EI Q", true],
    ["BI /W 1 /H 1 ID \x00\x01", false],
    ["% (open in a comment\nq Q", true],
  ];
  for (const [content, closed] of cases) assert.equal(contentEndsClosed(encoder.encode(content)), closed, content);
});
