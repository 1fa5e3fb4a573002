// The fonts of one export, with pdf-lib, fontkit and the staged font files,
// checked with poppler: each face is fetched and embedded once however many
// runs use it, embedded faces are named as subsets, text Helvetica cannot
// encode moves to a face that has it, and text no face has fails clearly.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { ExportRefusal } from "../../../../public/js/export/engine-seams.js";
import { drawTextRuns } from "../../../../public/js/export/compose/frames.js";
import { execFileSync } from "node:child_process";
import { PDFLib, writeScratch } from "../support.mjs";

const run = (command, args) => execFileSync(command, args, { encoding: "utf8" });

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
// The font library exactly as the page loads it: the staged script publishes
// `fontkit` on the global object.
// The library itself: the staged js/fontkit.umd.min.js is the page's loader of it.
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;

function stagedFetch(counts) {
  return async (url) => {
    counts.set(url, (counts.get(url) ?? 0) + 1);
    try {
      const bytes = readFileSync(join(STAGED, url));
      return {
        ok: true,
        status: 200,
        arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
      };
    } catch {
      return { ok: false, status: 404, arrayBuffer: async () => new ArrayBuffer(0) };
    }
  };
}

async function newDocument() {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  return { pdfDoc, page: pdfDoc.addPage([600, 800]) };
}

const quietLog = { warn() {} };

async function savedPath(pdfDoc, name) {
  return writeScratch(await pdfDoc.save({ useObjectStreams: false }), name);
}

describe("one export's fonts", () => {
  test("a face used by a hundred runs is fetched and embedded once, as a subset", async () => {
    const { pdfDoc, page } = await newDocument();
    const counts = new Map();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch(counts), PDFLib, log: quietLog });
    for (let cell = 0; cell < 100; cell++) {
      const font = await fonts.fontForText(`单元${cell}`, "helvetica", "normal", "normal");
      page.setFont(font);
      page.drawText(`单元${cell}`, { x: 20 + (cell % 10) * 55, y: 760 - Math.floor(cell / 10) * 20, size: 10, font });
    }
    assert.deepEqual([...counts], [["/fonts/NotoSansSC-Regular.ttf", 1]]);
    assert.equal(fonts.embeddedFaceCount(), 1);
    const path = await savedPath(pdfDoc, "hundred-runs.pdf");
    const faces = run("pdffonts", [path])
      .split("\n")
      .slice(2)
      .filter((line) => line.trim());
    assert.equal(faces.length, 1, faces.join("\n"));
    assert.match(faces[0], /^[A-Z]{6}\+NotoSansSC\S*\s+CID TrueType\s+Identity-H\s+yes yes yes/);
    const text = run("pdftotext", [path, "-"]);
    assert.ok(text.includes("单元0") && text.includes("单元99"));
  });

  test("one file served under several addresses is embedded once", async () => {
    const { pdfDoc } = await newDocument();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch(new Map()), PDFLib, log: quietLog });
    // Helvetica's regular face and the Greek face are the same file here.
    const latin = await fonts.fontForText("Latin", "helvetica");
    const greek = await fonts.fontForText("Ελληνικά", "helvetica");
    assert.equal(latin, greek);
    assert.equal(fonts.embeddedFaceCount(), 1);
  });

  test("the same export's document keeps its cache; another document has its own", async () => {
    const { pdfDoc } = await newDocument();
    const other = await newDocument();
    const counts = new Map();
    const options = { fetchImpl: stagedFetch(counts), PDFLib, log: quietLog };
    assert.equal(exportFontsOf(pdfDoc, options), exportFontsOf(pdfDoc, options));
    await exportFontsOf(pdfDoc, options).fontForText("x", "helvetica");
    await exportFontsOf(other.pdfDoc, options).fontForText("x", "helvetica");
    assert.equal(counts.get("/fonts/helvetica/regular.ttf"), 2);
  });

  test("Devanagari is shaped: conjuncts are drawn as one glyph and its letters read back", async () => {
    const { pdfDoc, page } = await newDocument();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch(new Map()), PDFLib, log: quietLog });
    const text = "नमस्ते दुनिया";
    const font = await fonts.fontForText(text, "helvetica");
    page.setFont(font);
    page.drawText(text, { x: 50, y: 700, size: 20, font });
    const path = await savedPath(pdfDoc, "devanagari.pdf");
    const extracted = run("pdftotext", [path, "-"]).trim();
    assert.deepEqual([...extracted.replace(/\s/g, "")].sort(), [...text.replace(/\s/g, "")].sort());
    // The shown string holds two bytes a glyph (Identity-H): "स्ते" is one
    // conjunct, so fewer glyphs are drawn than the text has characters.
    const content = run("qpdf", ["--qdf", "--object-streams=disable", path, "-"]);
    const [, shown] = content.match(/<([0-9a-fA-F]+)> Tj/);
    assert.ok(shown.length / 4 < [...text].length, `${shown.length / 4} glyphs for ${[...text].length} characters`);
  });
});

describe("text meant for Helvetica", () => {
  test("text Helvetica encodes stays in the standard font; other text moves to a face that has it", async () => {
    const { pdfDoc, page } = await newDocument();
    const counts = new Map();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch(counts), PDFLib, log: quietLog });
    const plain = await fonts.plainTextLayout("Page 2 of 3");
    assert.deepEqual(
      plain.runsOf("Page 2 of 3").map((run) => [run.font.name, run.text]),
      [["Helvetica", "Page 2 of 3"]],
    );
    assert.equal(counts.size, 0);
    for (const [index, text] of ["Страница 2", "第2页", "صفحة ٢"].entries()) {
      const layout = await fonts.plainTextLayout(text);
      drawTextRuns(page, layout.runsOf(text), { x: 50, y: 700 - index * 40, size: 20 });
    }
    const extracted = run("pdftotext", [await savedPath(pdfDoc, "plain.pdf"), "-"]);
    assert.ok(extracted.includes("Страница 2") && extracted.includes("第2页"), extracted);
    assert.ok(extracted.includes("صفحة"), extracted);
  });

  test("text no face has fails with the characters named", async () => {
    const { pdfDoc } = await newDocument();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch(new Map()), PDFLib, log: quietLog });
    await assert.rejects(
      fonts.plainTextLayout("Stamp 𓀀"),
      (error) =>
        error instanceof ExportRefusal &&
        error.message === 'The text "Stamp 𓀀" cannot be drawn: no font of this editor has the characters 𓀀.',
    );
  });

  test("no font at all fails the call", async () => {
    const { pdfDoc } = await newDocument();
    const fonts = exportFontsOf(pdfDoc, { fetchImpl: async () => ({ ok: false, status: 404 }), PDFLib, log: quietLog });
    await assert.rejects(fonts.fontForText("x", "helvetica"), /Unable to load any font/);
  });
});
