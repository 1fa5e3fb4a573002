// Marks where the font puts them, read back with mutool and poppler: a
// Thai tone mark over a tall letter is drawn moved clear of it (the pen
// alone would put it on the letter's stem), and the words still read back
// whole, Devanagari in its logical order too.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { drawTextRuns } from "../../../../public/js/export/compose/frames.js";
import { PDFLib, run, writeScratch } from "../support.mjs";

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
// The library itself: the staged js/fontkit.umd.min.js is the page's loader of it.
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const utf8 = (command, args) => Buffer.from(run(command, args), "latin1").toString("utf8");
const SIZE = 20;

const stagedFetch = async (url) => {
  const bytes = readFileSync(join(STAGED, url));
  return {
    ok: true,
    status: 200,
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
};

async function exported(text, { turned = false } = {}) {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  const page = pdfDoc.addPage([600, 600]);
  const fonts = exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
  const layout = await fonts.textLayout(text, "helvetica", "normal", "normal");
  const rotate = turned ? PDFLib.degrees(90) : undefined;
  drawTextRuns(page, layout.runsOf(text), { x: 300, y: 300, size: SIZE, color: PDFLib.rgb(0, 0, 0), rotate, PDFLib });
  return writeScratch(await pdfDoc.save({ useObjectStreams: false }), "marks.pdf");
}

// mutool's trace of the drawn glyphs: [{unicode, x, y, adv}] in drawing order.
function tracedGlyphs(path) {
  return [
    ...utf8("mutool", ["trace", path, "1"]).matchAll(
      /<g unicode="([^"]*)" glyph="\d+" x="([\d.-]+)" y="([\d.-]+)" adv="([\d.-]+)"/g,
    ),
  ].map((match) => ({ unicode: match[1], x: Number(match[2]), y: Number(match[3]), adv: Number(match[4]) }));
}

describe("marks the font moves", () => {
  test("a Thai tone mark is drawn clear of the tall letter it sits on, and the words read back whole", async () => {
    const path = await exported("Hello ปู่ ฝ้าย");
    const glyphs = tracedGlyphs(path);
    const base = glyphs.find((glyph) => glyph.unicode === "ป");
    const tone = glyphs.find((glyph) => glyph.unicode === "\u0e48");
    // The pen after the letter; the mark moves left of it, off the letter's stem.
    const pen = base.x + base.adv * SIZE;
    assert.ok(tone.x < pen - 1, `tone mark at ${tone.x}, pen at ${pen}`);
    assert.equal(utf8("pdftotext", [path, "-"]).trim(), "Hello ปู่ ฝ้าย");
    const words = [...utf8("pdftotext", ["-bbox", path, "-"]).matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map(
      (match) => match[1],
    );
    assert.deepEqual(words, ["Hello", "ปู่", "ฝ้าย"]);
  });

  test("Devanagari signs drawn before their consonant read back in logical order", async () => {
    const path = await exported("र्क कि नमस्ते");
    assert.equal(utf8("pdftotext", [path, "-"]).trim(), "र्क कि नमस्ते");
  });

  test("on a turned line the moved marks turn with it", async () => {
    const path = await exported("ปู่", { turned: true });
    const [base, , tone] = tracedGlyphs(path);
    // Turned a quarter: the line runs up the page and the mark moves back down along it.
    const pen = base.y + base.adv * SIZE;
    assert.ok(Math.abs(tone.x - base.x) < 0.5, JSON.stringify([base, tone]));
    assert.ok(tone.y < pen - 1 && tone.y > base.y, JSON.stringify([base, tone, pen]));
    assert.equal(utf8("pdftotext", [path, "-"]).trim(), "ปู่");
  });
});
