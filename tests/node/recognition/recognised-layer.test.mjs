// The invisible recognised text over a scan: a two-column page rendered by
// pdftoppm, recognised by tesseract into lines (as the host reports them),
// drawn onto the scan's PDF, then read back by poppler: each line's words
// lie within the line's recognised box, and the columns read apart.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { exportFontsOf } from "../../../public/js/export/compose/export-fonts.js";
import { visibleBoxOfPage } from "../../../public/js/export/compose/page-geometry.js";
import { createPagePlacement } from "../../../public/js/export/compose/placement.js";
import { drawRecognisedText, recognisedLineFit } from "../../../public/js/export/compose/page-texts.js";
import { PAGE, columnDocument } from "../../fixtures/conversions/column-documents.mjs";

const PDFLib = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const folder = mkdtempSync(join(tmpdir(), "quillspan-recognised-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const RESOLUTION = 150;
const TOLERANCE = 2;

test("a line narrower than its box is spread by spacing, a wider one squeezed to the box", () => {
  const CASES = [
    // [natural width, box width, characters, {spacing, scale}]
    [80, 100, 5, { spacing: 5, scale: 1 }],
    [80, 100, 1, { spacing: 0, scale: 1 }],
    [125, 100, 5, { spacing: 0, scale: 0.8 }],
    [125, 100, 1, { spacing: 0, scale: 0.8 }],
    [100, 100, 5, { spacing: 0, scale: 1 }],
    [50, 0, 5, { spacing: 0, scale: 1 }],
  ];
  assert.deepEqual(CASES.map(([natural, box, count]) => recognisedLineFit(natural, box, count)), CASES.map(([, , , fit]) => fit));
});

/** The lines tesseract finds in `png` as the host reports them: words joined by spaces, bounds 0..1 from the top left. */
function recognisedLines(png) {
  const tsv = execFileSync("tesseract", [png, "stdout", "-l", "eng", "tsv"], {
    encoding: "utf8", env: { ...process.env, OMP_THREAD_LIMIT: "1", LC_ALL: "C" }, stdio: ["ignore", "pipe", "ignore"],
  });
  const rows = tsv.trim().split("\n").slice(1).map((row) => row.split("\t"));
  const [, , , , , , , , pageWidth, pageHeight] = rows.find((row) => row[0] === "1").map(Number);
  const lines = [];
  for (const row of rows) {
    const [level, , , , , , left, top, width, height] = row.map(Number);
    if (level === 4) lines.push({ text: [], bounds: [left / pageWidth, top / pageHeight, width / pageWidth, height / pageHeight] });
    if (level === 5 && row[11]?.trim()) lines[lines.length - 1].text.push(row[11].trim());
  }
  return lines.filter((line) => line.text.length > 0).map((line) => ({ ...line, text: line.text.join(" "), confidence: 90 }));
}

/** pdftotext's words with their boxes (points, origin top left), in its reading order. */
function popplerWords(path) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
    .map(([, xMin, yMin, xMax, yMax, text]) => ({ xMin: +xMin, yMin: +yMin, xMax: +xMax, yMax: +yMax, text }));
}

test("the recognised text of a two-column scan lies over its lines and reads column by column", async () => {
  // Condensed text: Helvetica at the lines' height is wider than the printed lines.
  const { bytes } = await columnDocument({ columns: 2, lines: 14, condensed: 0.8 });
  const source = join(folder, "columns.pdf");
  writeFileSync(source, bytes);
  execFileSync("pdftoppm", ["-r", String(RESOLUTION), "-png", "-singlefile", source, join(folder, "scan")]);
  const png = join(folder, "scan.png");
  const blocks = recognisedLines(png);
  assert.ok(blocks.length >= 20, `${blocks.length} lines recognised`);

  const pdfDoc = await PDFLib.PDFDocument.create();
  const page = pdfDoc.addPage(PAGE);
  page.drawImage(await pdfDoc.embedPng(readFileSync(png)), { x: 0, y: 0, width: PAGE[0], height: PAGE[1] });
  const placement = createPagePlacement({ box: visibleBoxOfPage(page), baseWidth: PAGE[0], baseHeight: PAGE[1], rotation: 0 });
  await drawRecognisedText(blocks, { page, PDFLib, placement, fonts: exportFontsOf(pdfDoc, { PDFLib, log: { warn() {} } }) });
  const scan = join(folder, "recognised.pdf");
  writeFileSync(scan, await pdfDoc.save());

  // Each line's words, one run in poppler's order, inside its box.
  const words = popplerWords(scan);
  const boxes = blocks.map(({ bounds: [x, y, w, h] }) => ({ left: x * PAGE[0], top: y * PAGE[1], right: (x + w) * PAGE[0], bottom: (y + h) * PAGE[1] }));
  for (const [index, block] of blocks.entries()) {
    const expected = block.text.split(" ");
    const start = words.findIndex((_, k) => expected.every((text, j) => words[k + j]?.text === text));
    assert.ok(start >= 0, `line "${block.text}" not read as one run of words`);
    const box = boxes[index];
    for (const word of words.slice(start, start + expected.length)) {
      assert.ok(word.xMin >= box.left - TOLERANCE && word.xMax <= box.right + TOLERANCE, `"${word.text}" ${word.xMin}-${word.xMax} outside ${box.left}-${box.right}`);
      const middle = (word.yMin + word.yMax) / 2;
      assert.ok(middle >= box.top - TOLERANCE && middle <= box.bottom + TOLERANCE, `"${word.text}" at ${middle} outside ${box.top}-${box.bottom}`);
    }
  }

  // Plain pdftotext keeps the columns apart: each line it reads is one
  // recognised line, and each of its blocks lies in one column, top down.
  const read = execFileSync("pdftotext", [scan, "-"], { encoding: "utf8" });
  const lines = read.split("\n").filter((line) => line.trim() !== "");
  assert.deepEqual([...lines].sort(), blocks.map((block) => block.text).sort());
  const columnOf = new Map(blocks.map((block) => [block.text, block.bounds[0] < 0.5 ? "left" : "right"]));
  const topOf = new Map(blocks.map((block) => [block.text, block.bounds[1]]));
  for (const paragraph of read.split(/\n\s*\n/).map((part) => part.split("\n").filter(Boolean)).filter((part) => part.length > 0)) {
    assert.equal(new Set(paragraph.map((line) => columnOf.get(line))).size, 1, paragraph.join(" / "));
    const tops = paragraph.map((line) => topOf.get(line));
    assert.deepEqual(tops, [...tops].sort((a, b) => a - b));
  }
});
