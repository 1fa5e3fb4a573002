// Edit Text keeps the look of the words it takes over: the box's colour is
// the ink of the page (black, dark blue, grey), not the grey of its
// anti-aliased edges, and the exported words stand on the original
// baseline; judged on pdftoppm's and pdftotext's readings of the input and
// of the export.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";

const { PDFDocument, StandardFonts, rgb } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

test.describe.configure({ timeout: 120_000 });

const LINES = [
  { text: "Black caption words", color: [0, 0, 0], y: 700 },
  { text: "Dark blue caption words", color: [0.05, 0.1, 0.5], y: 600 },
  { text: "Grey caption words", color: [0.45, 0.45, 0.45], y: 500 },
];
const SIZE = 16;

async function colouredLines() {
  const pdfDoc = await PDFDocument.create();
  const font = await pdfDoc.embedFont(StandardFonts.Helvetica);
  const page = pdfDoc.addPage([612, 792]);
  for (const line of LINES) page.drawText(line.text, { x: 72, y: line.y, size: SIZE, font, color: rgb(...line.color) });
  const path = join(tmpdir(), `quillspan-edit-look-${process.pid}.pdf`);
  writeFileSync(path, await pdfDoc.save());
  return path;
}

/** pdftotext's box of the first word of each line: {word: {yMax, xMin}}. */
function firstWordBoxes(path) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  const boxes = {};
  for (const found of html.matchAll(
    /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/gu,
  )) {
    boxes[found[5]] ??= { xMin: Number(found[1]), yMin: Number(found[2]), yMax: Number(found[4]) };
  }
  return boxes;
}

/** The ink of a page region rendered by pdftoppm at 144 dpi: the darkest quarter of its non-paper pixels. */
function inkOf(path, { xMin, yMin, yMax }) {
  const scale = 2;
  const args = [
    "-r",
    "144",
    "-x",
    String(Math.floor(xMin * scale)),
    "-y",
    String(Math.floor(yMin * scale)),
    "-W",
    String(Math.ceil(60 * scale)),
    "-H",
    String(Math.ceil((yMax - yMin) * scale)),
    "-singlefile",
    path,
  ];
  const ppm = execFileSync("pdftoppm", args);
  // Binary PPM: "P6\n<w> <h>\n255\n" then RGB triples.
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/u.exec(ppm.subarray(0, 32).toString("latin1"));
  const pixels = ppm.subarray(header[0].length);
  const ink = [];
  for (let index = 0; index + 2 < pixels.length; index += 3) {
    const [r, g, b] = [pixels[index], pixels[index + 1], pixels[index + 2]];
    if ((r + g + b) / 3 <= 245) ink.push([r, g, b]);
  }
  ink.sort((left, right) => left[0] + left[1] + left[2] - right[0] - right[1] - right[2]);
  const darkest = ink.slice(0, Math.max(1, Math.ceil(ink.length / 4)));
  return [0, 1, 2].map((channel) => darkest.reduce((total, pixel) => total + pixel[channel], 0) / darkest.length);
}

test("edited words keep their ink colour and baseline in the export", async ({ page, pageProblems }) => {
  const input = await colouredLines();
  await openDocument(page, input, 1);
  await page.click("#insert-dropdown-btn");
  await page.click("#edit-text-mode");
  for (const line of LINES) {
    await page.locator('.page[data-page-num="1"] .textLayer > span', { hasText: line.text }).click();
    await expect(page.locator(".annotation-text")).toHaveCount(LINES.indexOf(line) + 1);
  }
  await page.evaluate(() => document.activeElement?.blur());
  const colours = await page.evaluate(() => window.annotations.get(1).map((record) => record.color));
  colours.forEach((colour, index) => {
    const channels = colour
      .match(/^rgb\((\d+), (\d+), (\d+)\)$/u)
      .slice(1)
      .map(Number);
    LINES[index].color.forEach((value, channel) =>
      expect(Math.abs(channels[channel] - value * 255), `${LINES[index].text} ${colour}`).toBeLessThanOrEqual(10),
    );
  });
  const { path } = await downloadExport(page);
  const before = firstWordBoxes(input);
  const after = firstWordBoxes(path);
  for (const line of LINES) {
    const word = line.text.split(" ")[0];
    expect(after[word], `${word} is drawn`).toBeTruthy();
    // The word's box bottom stands on the baseline plus the face's descent: within a point of the original's.
    expect(Math.abs(after[word].yMax - before[word].yMax), `${word} baseline`).toBeLessThanOrEqual(1);
    const [original, edited] = [inkOf(input, before[word]), inkOf(path, after[word])];
    original.forEach((value, channel) =>
      expect(Math.abs(edited[channel] - value), `${word} ink ${edited} vs ${original}`).toBeLessThanOrEqual(10),
    );
  }
  // The export's engine report, pdf.js's worker note and Chromium's note on reading the page canvas three times.
  const expected = /\[PDF-ENGINE-REPORT\]|Setting up fake worker|Multiple readback operations/u;
  expect(pageProblems.filter((line) => !expected.test(line))).toEqual([]);
});
