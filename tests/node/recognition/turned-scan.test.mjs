// The invisible recognised text over a turned, noisy scan (turned-scan.pdf,
// made by make-turned-scan.mjs): tesseract's lines and words, as the
// desktop host answers them, drawn onto the scan's PDF word by word, then
// read back with poppler's pdftotext -bbox. Judged against tesseract's own
// searchable PDF of the same image, made in the same run: the share of
// tesseract's words whose box holds a word of the layer reading the same
// (on their ink), and the share that pdftotext reads whole.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";
import { exportFontsOf } from "../../../public/js/export/compose/export-fonts.js";
import { visibleBoxOfPage } from "../../../public/js/export/compose/page-geometry.js";
import { createPagePlacement } from "../../../public/js/export/compose/placement.js";
import { drawRecognisedText } from "../../../public/js/export/compose/page-texts.js";
import { recognisedPageSlope, recognisedWordPlaces } from "../../../public/js/export/compose/recognised-words.js";

const PDFLib = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const fixture = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/ocr/turned-scan.pdf");
const folder = mkdtempSync(join(tmpdir(), "quillspan-turned-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const TESSERACT_ENV = { ...process.env, OMP_THREAD_LIMIT: "1", LC_ALL: "C" };

/** Tesseract's lines of `image` with their words, as the host answers them (bounds 0..1, origin top left). */
function recognise(image) {
  const tsv = execFileSync("tesseract", [image, "stdout", "-l", "eng", "tsv"], {
    encoding: "utf8",
    env: TESSERACT_ENV,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const rows = tsv
    .trim()
    .split("\n")
    .slice(1)
    .map((row) => row.split("\t"));
  const [, , , , , , , , width, height] = rows.find((row) => row[0] === "1").map(Number);
  const box = (row) => [row[6] / width, row[7] / height, row[8] / width, row[9] / height].map(Number);
  const lines = [];
  for (const row of rows) {
    if (row[0] === "4") lines.push({ text: "", confidence: 0.9, bounds: box(row), words: [] });
    if (row[0] === "5" && row[11]?.trim())
      lines[lines.length - 1].words.push({ text: row[11].trim(), confidence: Number(row[10]) / 100, bounds: box(row) });
  }
  return lines
    .filter((line) => line.words.length > 0)
    .map((line) => ({ ...line, text: line.words.map((word) => word.text).join(" ") }));
}

/** pdftotext's words of page 1 with their boxes (points, origin top left). */
function popplerWords(path) {
  const html = execFileSync("pdftotext", ["-l", "1", "-bbox", path, "-"], { encoding: "utf8" });
  const decode = (text) =>
    text
      .replace(/&amp;/g, "&")
      .replace(/&lt;/g, "<")
      .replace(/&gt;/g, ">")
      .replace(/&quot;/g, '"');
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map(([, xMin, yMin, xMax, yMax, text]) => ({
    xMin: +xMin,
    yMin: +yMin,
    xMax: +xMax,
    yMax: +yMax,
    text: decode(text),
  }));
}

/** The share of `words` found among `read` (each found word used once). */
function shareRead(words, read) {
  const counts = new Map();
  for (const text of read) counts.set(text, (counts.get(text) ?? 0) + 1);
  let found = 0;
  for (const { text } of words) {
    if ((counts.get(text) ?? 0) === 0) continue;
    found += 1;
    counts.set(text, counts.get(text) - 1);
  }
  return found / words.length;
}

/**
 * Of tesseract's words: the share that a layer word of the same text sits
 * on (poppler's boxes), and the shares that poppler and mupdf read whole.
 */
function judge(path, words, [width, height]) {
  const read = popplerWords(path);
  const mupdf = execFileSync("mutool", ["draw", "-F", "txt", "-o", "-", path], { encoding: "utf8" });
  const counts = new Map();
  for (const word of read) counts.set(word.text, (counts.get(word.text) ?? 0) + 1);
  let onInk = 0;
  let whole = 0;
  for (const word of words) {
    const [x, y, w, h] = word.bounds;
    const box = { left: x * width - 1, top: y * height - 1, right: (x + w) * width + 1, bottom: (y + h) * height + 1 };
    const on = read.some((found) => {
      const cx = (found.xMin + found.xMax) / 2;
      const cy = (found.yMin + found.yMax) / 2;
      return found.text === word.text && cx > box.left && cx < box.right && cy > box.top && cy < box.bottom;
    });
    if (on) onInk += 1;
    if ((counts.get(word.text) ?? 0) > 0) {
      whole += 1;
      counts.set(word.text, counts.get(word.text) - 1);
    }
  }
  return {
    onInk: onInk / words.length,
    whole: whole / words.length,
    wholeMupdf: shareRead(words, mupdf.split(/\s+/).filter(Boolean)),
  };
}

test("the page's tilt comes from its lines' word boxes; each line's baseline from the bottoms most words rest on", () => {
  // Three words on a line falling 2 units per 100 across, the middle one with a descender.
  const px = (x, y, w, h) => [x / 1000, y / 1000, w / 1000, h / 1000];
  const block = {
    text: "one gap two",
    bounds: px(100, 98, 400, 30),
    words: [
      { text: "one", bounds: px(100, 98, 100, 22) },
      { text: "gap", bounds: px(250, 101, 100, 27) },
      { text: "two", bounds: px(400, 104, 100, 22) },
    ],
  };
  // A line of two words, one with a descender, tells nothing of the tilt.
  const pair = {
    text: "ab gy",
    bounds: px(100, 200, 300, 30),
    words: [
      { text: "ab", bounds: px(100, 202, 100, 22) },
      { text: "gy", bounds: px(300, 206, 100, 27) },
    ],
  };
  const slope = recognisedPageSlope([block, pair], 1000, 1000);
  assert.ok(Math.abs(slope - 0.02) < 1e-9, `slope ${slope}`);
  assert.equal(recognisedPageSlope([pair], 1000, 1000), 0);
  const placed = recognisedWordPlaces(block, 1000, 1000, slope);
  assert.ok(Math.abs(placed.angle - Math.atan(0.02)) < 1e-9, `angle ${placed.angle}`);
  // The baseline under each left edge, the descender's box bottom aside.
  assert.deepEqual(
    placed.words.map((word) => Math.round(word.y * 100) / 100),
    [119, 122, 125],
  );
  assert.deepEqual(
    placed.words.map((word) => word.x),
    [100, 250, 400],
  );
  // Letters 20 high (22 less the tilt across 100): the size whose ascender is 20, not the box's 30.
  assert.ok(Math.abs(placed.size - 20 / 0.72) < 1e-9, `size ${placed.size}`);
  // Flat, the pair rests on the word without a descender.
  assert.deepEqual(
    recognisedWordPlaces(pair, 1000, 1000, 0).words.map((word) => word.y),
    [224, 224],
  );
  assert.equal(recognisedWordPlaces({ text: "x", bounds: px(0, 0, 1, 1) }, 1000, 1000), null);
});

test("on a turned, noisy scan the layer's words sit on their ink and read whole, as tesseract's own PDF", async () => {
  execFileSync("pdfimages", ["-j", fixture, join(folder, "scan")]);
  const image = join(folder, "scan-000.jpg");
  const blocks = recognise(image);
  const words = blocks.flatMap((block) => block.words);
  assert.ok(words.length >= 150, `${words.length} words recognised`);

  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(fixture));
  const page = pdfDoc.getPage(0);
  const { width, height } = page.getSize();
  const placement = createPagePlacement({
    box: visibleBoxOfPage(page),
    baseWidth: width,
    baseHeight: height,
    rotation: 0,
  });
  await drawRecognisedText(blocks, {
    page,
    PDFLib,
    placement,
    fonts: exportFontsOf(pdfDoc, { PDFLib, log: { warn() {} } }),
  });
  const ours = join(folder, "recognised.pdf");
  writeFileSync(ours, await pdfDoc.save());

  execFileSync("tesseract", [image, join(folder, "tesseract"), "-l", "eng", "pdf"], {
    env: TESSERACT_ENV,
    stdio: "ignore",
  });
  const theirs = judge(join(folder, "tesseract.pdf"), words, [width, height]);
  const mine = judge(ours, words, [width, height]);
  const figures = `ours ${JSON.stringify(mine)}, tesseract's ${JSON.stringify(theirs)}`;
  assert.ok(mine.onInk >= 0.85, figures);
  assert.ok(mine.whole >= 0.85, figures);
  assert.ok(mine.wholeMupdf >= 0.85, figures);
  assert.ok(mine.onInk >= theirs.onInk - 0.05 && mine.whole >= theirs.whole - 0.05, figures);
});
