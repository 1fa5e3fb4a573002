// Text in several scripts on an exported page: each run in a face that has
// its characters, in the order a browser shows them, checked with poppler
// and mutool; a character no face has, and a form field's options no one
// face has, fail clearly.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { drawTextRuns } from "../../../../public/js/export/compose/frames.js";
import { paragraphLevel, reorderByLevels, resolveLevels } from "../../../../public/js/export/compose/bidi.js";
import { ExportRefusal } from "../../../../public/js/export/engine-seams.js";
import { PDFLib, run, writeScratch } from "../support.mjs";

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
// The library itself: the staged js/fontkit.umd.min.js is the page's loader of it.
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const utf8 = (command, args) => Buffer.from(run(command, args), "latin1").toString("utf8");

const stagedFetch = async (url) => {
  try {
    const bytes = readFileSync(join(STAGED, url));
    return {
      ok: true,
      status: 200,
      arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
    };
  } catch {
    return { ok: false, status: 404 };
  }
};

async function newExport() {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  const page = pdfDoc.addPage([700, 300]);
  return { pdfDoc, page, fonts: exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } }) };
}

// The visual order of a line as a string, from the levels alone.
function visual(text, direction) {
  const characters = [...text];
  const levels = resolveLevels(characters, paragraphLevel(characters, direction));
  return reorderByLevels(characters.map((character, index) => ({ character, level: levels[index] })))
    .map((item) => item.character)
    .join("");
}

describe("the order of a line", () => {
  const CASES = [
    // [line, base direction, characters from left to right]
    ["abc אבג def", "ltr", "abc גבא def"],
    ["אבג 123 דה", "ltr", "הד 123 גבא"],
    ["price: 12.50 ש״ח", "ltr", "price: 12.50 ח״ש"],
    ["abc def", "rtl", "abc def"],
    ["שלום world", "auto", "world םולש"],
    ["عدد ١٢٣ هنا", "ltr", "انه ١٢٣ ددع"],
  ];
  test("levels and reordering give the browser's order", () => {
    for (const [line, direction, expected] of CASES) assert.equal(visual(line, direction), expected, line);
  });

  test("a line of 400 000 characters is reordered whole", () => {
    const line = "abc אבג ".repeat(50_000);
    const shown = visual(line, "ltr");
    assert.equal(shown.length, line.length);
    assert.ok(shown.startsWith("abc גבא abc"), shown.slice(0, 20));
  });
});

describe("a text in many scripts", () => {
  const WORDS = ["Hello", "Ελληνικά", "日本語", "한국어", "עברית", "العربية", "ไทย", "नमस्ते"];
  const TEXT = WORDS.join(" ");

  test("every word is drawn in a face that has it, each face embedded once, and reads back in place", async () => {
    const { pdfDoc, page, fonts } = await newExport();
    const layout = await fonts.textLayout(TEXT, "helvetica", "normal", "normal");
    drawTextRuns(page, layout.runsOf(TEXT), { x: 20, y: 200, size: 20 });
    drawTextRuns(page, layout.runsOf("한국어 Hello"), { x: 20, y: 150, size: 20 });
    const path = writeScratch(await pdfDoc.save({ useObjectStreams: false }), "many-scripts.pdf");

    const read = utf8("pdftotext", ["-raw", path, "-"]);
    for (const word of WORDS) assert.ok(read.includes(word), `${word} in ${read}`);
    const names = utf8("pdffonts", [path])
      .split("\n")
      .slice(2)
      .filter((line) => line.trim())
      .map((line) => line.split(/\s+/)[0]);
    assert.deepEqual(names.map((name) => name.replace(/^[A-Z]{6}\+/, "")).sort(), [
      "LiberationSans",
      "NotoSansArabic-Regular",
      "NotoSansDevanagari-Regular",
      "NotoSansHebrew-Regular",
      "NotoSansKR-Regular",
      "NotoSansSC-Regular",
      "NotoSansThai-Regular",
    ]);
    assert.equal(new Set(names).size, names.length);
    // The page's resources name each face once, however many runs use it.
    const json = JSON.parse(run("qpdf", ["--json", path]));
    const objects = json.qpdf[1];
    const pageObject = objects[`obj:${json.pages[0].object}`].value;
    const resources = pageObject["/Resources"];
    const fontEntries = (typeof resources === "string" ? objects[`obj:${resources}`].value : resources)["/Font"];
    assert.equal(Object.keys(fontEntries).length, names.length);
    // Left to right as a browser shows them: the right-to-left pair swapped.
    const words = [
      ...utf8("pdftotext", ["-bbox", "-f", "1", "-l", "1", path, "-"]).matchAll(
        /<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g,
      ),
    ]
      .filter((match) => Number(match[2]) < 120)
      .map((match) => ({ x: Number(match[1]), text: match[3] }));
    const rightToLeft = (word) => /[\u0590-\u06ff]/u.test(word);
    const shown = words
      .sort((a, b) => a.x - b.x)
      .map(({ text }) => (rightToLeft(text) ? [...text].reverse().join("") : text));
    assert.deepEqual(shown, ["Hello", "Ελληνικά", "日本語", "한국어", "العربية", "עברית", "ไทย", "नमस्ते"]);
  });

  test("numbers, brackets and punctuation among right-to-left words are drawn where a browser shows them", async () => {
    const { pdfDoc, page, fonts } = await newExport();
    const text = "عدد ١٢٣ هنا 2024 (ok) שלום, עולם!";
    const layout = await fonts.textLayout(text, "helvetica", "normal", "normal");
    drawTextRuns(page, layout.runsOf(text), { x: 20, y: 200, size: 20 });
    const path = writeScratch(await pdfDoc.save({ useObjectStreams: false }), "numbers-among-rtl.pdf");
    const stext = utf8("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"]);
    const drawn = [...stext.matchAll(/<char [^>]*x="([\d.]+)"[^>]*c="([^"]*)"/g)]
      .map((match) => ({
        x: Number(match[1]),
        c: match[2].replace(/&#x([0-9a-f]+);/gi, (_, hex) => String.fromCodePoint(parseInt(hex, 16))),
      }))
      .filter(({ c }) => c.trim() !== "")
      .sort((a, b) => a.x - b.x)
      .map(({ c }) => c)
      .join("");
    // Left to right: the Arabic sentence reversed with both numbers kept
    // left to right, the Latin word, the Hebrew pair reversed with its
    // comma between them, the closing mark last.
    assert.equal(drawn, "2024انه١٢٣ددع(ok)םלוע,םולש!");
  });

  test("the CJK faces' glyphs survive subsetting: mutool draws them without a broken outline", async () => {
    const { pdfDoc, page, fonts } = await newExport();
    const text = "日本語の文章 한국어 문장 中文句子";
    const layout = await fonts.textLayout(text, "helvetica", "normal", "normal");
    drawTextRuns(page, layout.runsOf(text), { x: 20, y: 200, size: 20 });
    const path = writeScratch(await pdfDoc.save({ useObjectStreams: false }), "cjk-outlines.pdf");
    const drawn = spawnSync("mutool", ["draw", "-o", "/dev/null", path, "1"], { encoding: "utf8" });
    assert.equal(drawn.status, 0);
    assert.doesNotMatch(drawn.stderr, /invalid (outline|composite)|FT_Load_Glyph/);
  });

  test("a character no face has fails the text with the characters named", async () => {
    const { fonts } = await newExport();
    await assert.rejects(
      fonts.textLayout("Hello 𓀀 עברית", "georgia", "bold", "normal"),
      (error) =>
        error instanceof ExportRefusal &&
        error.message === 'The text "Hello 𓀀 עברית" cannot be drawn: no font of this editor has the characters 𓀀.',
    );
  });
});

describe("one font for a form field", () => {
  test("Helvetica while it encodes the options, else one face that has them all, else a refusal", async () => {
    const { fonts } = await newExport();
    assert.equal((await fonts.singleFontFor("Red Blue Grün")).name, "Helvetica");
    const cyrillic = await fonts.singleFontFor("Красный Синий");
    assert.match(cyrillic.name, /LiberationSans/);
    const face = cyrillic.embedder.font;
    assert.ok([..."КрасныйСиний"].every((character) => face.hasGlyphForCodePoint(character.codePointAt(0))));
    assert.match((await fonts.singleFontFor("赤 青 Red")).name, /NotoSansSC/);
    await assert.rejects(
      fonts.singleFontFor("אדום أحمر"),
      (error) => error instanceof ExportRefusal && /cannot be drawn in one form field/.test(error.message),
    );
    await assert.rejects(
      fonts.singleFontFor("Red 𓀀"),
      (error) =>
        error instanceof ExportRefusal && error.message.endsWith("no font of this editor has the characters 𓀀."),
    );
  });
});
