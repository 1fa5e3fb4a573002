// The export's font choice by script (`getFontForText`): which file each
// script's text takes in each variant, the chain for other text, and the
// fall-back to Arial when a script file cannot be had, through the real
// embedding with the staged files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { LAST_RESORT_FONT, fontFileCandidates, normalizeFamily } from "../../../public/js/fonts/font-choice.js";
import { exportFontsOf } from "../../../public/js/export/compose/export-fonts.js";
import { PDFLib } from "../export/support.mjs";

const require = createRequire(import.meta.url);
const fontkit = require("@pdf-lib/fontkit");
const STAGED = fileURLToPath(new URL("../../../build/public/", import.meta.url));

const SCRIPT_CASES = [
  // [label, text, weight, style, first file tried]
  ["Latin", "Hello world", "normal", "normal", "/fonts/helvetica/regular.ttf"],
  ["kana", "ひらがなカタカナ", "normal", "normal", "/fonts/NotoSansJP-Regular.ttf"],
  ["kana with kanji", "日本語のテキスト", "bold", "normal", "/fonts/NotoSansJP-Bold.ttf"],
  ["kanji alone", "漢字", "normal", "normal", "/fonts/NotoSansSC-Regular.ttf"],
  ["small kana extension", "ㇰ", "normal", "italic", "/fonts/NotoSansJP-Regular.ttf"],
  ["Hangul", "안녕하세요", "normal", "italic", "/fonts/NotoSansKR-Regular.ttf"],
  ["Chinese with Latin", "Total 总计", "bold", "italic", "/fonts/NotoSansSC-Bold.ttf"],
  ["Greek", "Καλημέρα", "normal", "normal", "/fonts/ARIAL.TTF"],
  ["Greek bold", "Ωμέγα", "bold", "normal", "/fonts/ARIALBD.TTF"],
  ["Greek bold italic", "Ωμέγα", "bold", "italic", "/fonts/ARIALBI.TTF"],
  ["Greek extended italic", "ἀρχή", "normal", "italic", "/fonts/ARIALI.TTF"],
  ["Greek with a Chinese character", "Αλφα 中", "normal", "normal", "/fonts/NotoSansSC-Regular.ttf"],
  ["Arabic", "مرحبا", "bold", "normal", "/fonts/NotoSansArabic-Bold.ttf"],
  ["Hebrew", "שלום", "normal", "normal", "/fonts/NotoSansHebrew-Regular.ttf"],
  ["Thai", "สวัสดี", "normal", "normal", "/fonts/NotoSansThai-Regular.ttf"],
  ["Devanagari", "नमस्ते", "bold", "italic", "/fonts/NotoSansDevanagari-Bold.ttf"],
];

test("each script takes its own file in the asked variant, Arial behind it", () => {
  for (const [label, text, weight, style, expected] of SCRIPT_CASES) {
    const files = fontFileCandidates(text, "helvetica", weight, style);
    assert.equal(files[0], expected, label);
    assert.equal(files.at(-1), LAST_RESORT_FONT, label);
  }
});

test("other text tries the family's variant, its regular file, then helvetica and Arial", () => {
  assert.deepEqual(fontFileCandidates("Text", "Serif", "bold", "italic"), [
    "/fonts/timesnewroman/bolditalic.ttf",
    "/fonts/timesnewroman/regular.ttf",
    "/fonts/helvetica/regular.ttf",
    LAST_RESORT_FONT,
  ]);
  // dejavusans has no italic file: its regular file comes first.
  assert.deepEqual(fontFileCandidates("Text", "dejavusans", "normal", "italic"), [
    "/fonts/dejavusans/regular.ttf",
    "/fonts/helvetica/regular.ttf",
    LAST_RESORT_FONT,
  ]);
  assert.deepEqual(fontFileCandidates("Text", "gillsans", "bold", "normal").slice(0, 2), [
    "/fonts/gillsans/bold.otf",
    "/fonts/gillsans/regular.otf",
  ]);
  // A family from a record never builds an address of its own.
  assert.deepEqual(fontFileCandidates("Text", "../../secret", "normal", "normal"), [
    "/fonts/helvetica/regular.ttf",
    LAST_RESORT_FONT,
  ]);
  const generic = [
    ["serif", "timesnewroman"],
    ["SANS-SERIF", "helvetica"],
    ["monospace", "courier"],
    ["cursive", "helvetica"],
    ["fantasy", "helvetica"],
    ["Lato", "lato"],
  ];
  for (const [family, expected] of generic) assert.equal(normalizeFamily(family), expected, family);
});

// A fetch over the staged files that records what is asked; `missing` answer 404.
function stagedFetch(missing = []) {
  const requested = [];
  const fetchImpl = async (url) => {
    requested.push(url);
    if (missing.includes(url)) return { ok: false, status: 404 };
    const bytes = readFileSync(join(STAGED, url));
    return {
      ok: true,
      status: 200,
      arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
    };
  };
  return { fetchImpl, requested };
}

async function fontsFor(missing) {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  const fetch = stagedFetch(missing);
  return {
    fonts: exportFontsOf(pdfDoc, { fetchImpl: fetch.fetchImpl, PDFLib, log: { warn() {} } }),
    requested: fetch.requested,
  };
}

test("a script file that cannot be fetched gives way to Arial; without Arial the call fails", async () => {
  const thai = await fontsFor(["/fonts/NotoSansThai-Regular.ttf"]);
  const font = await thai.fonts.fontForText("สวัสดี", "helvetica", "normal", "normal");
  assert.deepEqual(thai.requested, ["/fonts/NotoSansThai-Regular.ttf", LAST_RESORT_FONT]);
  assert.match(font.name, /Liberation/);

  const none = await fontsFor(["/fonts/NotoSansKR-Regular.ttf", LAST_RESORT_FONT]);
  await assert.rejects(
    none.fonts.fontForText("안녕", "helvetica", "normal", "normal"),
    /^Error: Unable to load any font$/,
  );
});
