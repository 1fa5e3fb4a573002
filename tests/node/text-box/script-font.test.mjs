// The export's font choice by script: which file each script's text takes
// in each variant, the fall-back chain when files are missing or broken,
// and real subset embedding of the staged files, checked with pdffonts.
import { test } from "node:test";
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  ARIAL_FILE, detectScript, fontFileCandidates, getFontForText, normalizeFontFamily,
} from "../../../public/js/fonts/script-font.js";
import { PDFLib, run, writeScratch } from "../export/support.mjs";

const require = createRequire(import.meta.url);
const fontkit = require("@pdf-lib/fontkit");
const STAGED = join(dirname(fileURLToPath(import.meta.url)), "../../../build/public");

const SCRIPT_CASES = [
  // [label, text, weight, style, expected file]
  ["Latin", "Hello world", "normal", "normal", "/fonts/helvetica/regular.ttf"],
  ["kana", "ひらがなカタカナ", "normal", "normal", "/fonts/NotoSansJP-Regular.ttf"],
  ["kana with kanji", "日本語のテキスト", "bold", "normal", "/fonts/NotoSansJP-Bold.ttf"],
  ["kanji alone", "漢字", "normal", "normal", "/fonts/NotoSansSC-Regular.ttf"],
  ["small kana extension", "ㇰ", "normal", "normal", "/fonts/NotoSansJP-Regular.ttf"],
  ["Hangul", "안녕하세요", "normal", "italic", "/fonts/NotoSansKR-Regular.ttf"],
  ["Chinese with Latin", "Total 总计", "bold", "italic", "/fonts/NotoSansSC-Bold.ttf"],
  ["Greek", "Καλημέρα", "normal", "normal", "/fonts/ARIAL.TTF"],
  ["Greek bold italic", "Ωμέγα", "bold", "italic", "/fonts/ARIALBI.TTF"],
  ["Greek extended", "ἀρχή", "normal", "italic", "/fonts/ARIALI.TTF"],
  ["Greek with a Chinese character", "Αλφα 中", "normal", "normal", "/fonts/NotoSansSC-Regular.ttf"],
  ["Arabic", "مرحبا", "bold", "normal", "/fonts/NotoSansArabic-Bold.ttf"],
  ["Hebrew", "שלום", "normal", "normal", "/fonts/NotoSansHebrew-Regular.ttf"],
  ["Thai", "สวัสดี", "normal", "normal", "/fonts/NotoSansThai-Regular.ttf"],
  ["Devanagari", "नमस्ते", "bold", "italic", "/fonts/NotoSansDevanagari-Bold.ttf"],
];

test("each script takes its own file in the asked variant", () => {
  for (const [label, text, weight, style, expected] of SCRIPT_CASES) {
    assert.equal(fontFileCandidates(text, "helvetica", weight, style).files[0], expected, label);
  }
  assert.equal(detectScript("plain ASCII, 123"), null);
});

test("other text tries the family's variant, its regular file, then helvetica", () => {
  assert.deepEqual(fontFileCandidates("Text", "Serif", "bold", "italic").files, [
    "/fonts/timesnewroman/bolditalic.ttf", "/fonts/timesnewroman/bolditalic.otf",
    "/fonts/timesnewroman/regular.ttf", "/fonts/timesnewroman/regular.otf",
    "/fonts/helvetica/regular.ttf", "/fonts/helvetica/regular.otf",
  ]);
  assert.deepEqual(fontFileCandidates("Text", "Courier").files, [
    "/fonts/courier/regular.ttf", "/fonts/courier/regular.otf",
    "/fonts/helvetica/regular.ttf", "/fonts/helvetica/regular.otf",
  ]);
  assert.deepEqual(fontFileCandidates("Text", "helvetica").files, ["/fonts/helvetica/regular.ttf", "/fonts/helvetica/regular.otf"]);
  // A family from a record enters the address as one path segment only.
  assert.equal(fontFileCandidates("Text", "../../secret").files[0], "/fonts/..%2F..%2Fsecret/regular.ttf");
  const generic = [["serif", "timesnewroman"], ["SANS-SERIF", "helvetica"], ["monospace", "courier"],
    ["cursive", "helvetica"], ["fantasy", "helvetica"], ["", "helvetica"], ["Lato", "lato"]];
  for (const [family, expected] of generic) assert.equal(normalizeFontFamily(family), expected, family);
});

// A fetch over the staged files; `missing` answer 404, `broken` answer bytes that are no font.
function stagedFetch({ missing = [], broken = [] } = {}) {
  const requested = [];
  const fetchFont = async (url) => {
    requested.push(url);
    const path = join(STAGED, decodeURIComponent(url));
    if (missing.includes(url) || !existsSync(path)) return { ok: false, status: 404 };
    const bytes = broken.includes(url) ? new TextEncoder().encode("not a font") : readFileSync(path);
    return { ok: true, status: 200, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) };
  };
  return { fetchFont, requested };
}

const quietLog = { warn: () => {} };

async function newDocument() {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  return pdfDoc;
}

test("missing files move along the chain; a family without italics falls back to its regular file", async () => {
  const { fetchFont, requested } = stagedFetch();
  await getFontForText("Plain", await newDocument(), "dejavusans", "normal", "italic", { fetchFont, log: quietLog });
  assert.deepEqual(requested, ["/fonts/dejavusans/italic.ttf", "/fonts/dejavusans/italic.otf", "/fonts/dejavusans/regular.ttf"]);

  const script = stagedFetch({ missing: ["/fonts/NotoSansThai-Regular.ttf"] });
  await getFontForText("สวัสดี", await newDocument(), "helvetica", "normal", "normal", { ...script, log: quietLog });
  assert.deepEqual(script.requested, ["/fonts/NotoSansThai-Regular.ttf", ARIAL_FILE]);

  const unknown = stagedFetch();
  await getFontForText("Plain", await newDocument(), "nosuchfamily", "bold", "normal", { ...unknown, log: quietLog });
  assert.deepEqual(unknown.requested, [
    "/fonts/nosuchfamily/bold.ttf", "/fonts/nosuchfamily/bold.otf", "/fonts/nosuchfamily/regular.ttf",
    "/fonts/nosuchfamily/regular.otf", "/fonts/helvetica/regular.ttf",
  ]);
});

test("a file that cannot be embedded is replaced by Arial; without Arial the call fails", async () => {
  const warnings = [];
  const broken = stagedFetch({ broken: ["/fonts/lato/regular.ttf"] });
  const font = await getFontForText("Plain", await newDocument(), "lato", "normal", "normal", {
    fetchFont: broken.fetchFont, log: { warn: (message) => warnings.push(message) },
  });
  assert.deepEqual(broken.requested, ["/fonts/lato/regular.ttf", ARIAL_FILE]);
  assert.match(font.name, /Liberation|Arial/i);
  assert.ok(warnings.some((message) => /embedding failed/i.test(message)));

  const nothing = { fetchFont: async () => ({ ok: false, status: 404 }), log: quietLog };
  await assert.rejects(getFontForText("Plain", await newDocument(), "lato", "bold", "italic", nothing), /^Error: Unable to load any font$/);
  await assert.rejects(getFontForText("日本", await newDocument(), "lato", "normal", "normal", nothing), /Unable to load any font/);
});

test("the chosen fonts are embedded as subsets that draw their scripts", async () => {
  const pdfDoc = await newDocument();
  const page = pdfDoc.addPage([400, 400]);
  const { fetchFont } = stagedFetch();
  const samples = [["日本語のテキスト", "NotoSansJP"], ["안녕하세요", "NotoSansKR"], ["Καλημέρα", "LiberationSans"]];
  let y = 350;
  for (const [text] of samples) {
    const font = await getFontForText(text, pdfDoc, "helvetica", "normal", "normal", { fetchFont, log: quietLog });
    page.setFont(font);
    page.drawText(text, { x: 20, y, size: 18, font });
    y -= 40;
  }
  const bytes = await pdfDoc.save();
  const path = writeScratch(bytes, "scripts.pdf");
  const fonts = run("pdffonts", [path]).split("\n").slice(2).filter(Boolean);
  assert.deepEqual(fonts.map((line) => line.split(/\s+/)[0].replace(/-[^-]*$/, "").replace(/-Regular$/, "")),
    samples.map(([, family]) => family));
  for (const line of fonts) assert.match(line, /CID TrueType\s+Identity-H\s+yes\b/, line);
  // The Japanese and Korean files alone are over 11 MB: only the used glyphs went in.
  assert.ok(bytes.length < 200_000, `${bytes.length} bytes`);
  const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
  for (const [sample] of samples) assert.ok(text.includes(sample), `${sample} in ${text}`);
});
