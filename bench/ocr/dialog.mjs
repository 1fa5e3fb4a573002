#!/usr/bin/env node
// The OCR dialog in the real desktop program against Tesseract alone, in
// the same run: a scan of N pages (the three-line fixture page rendered at
// 150 dpi, as images) is opened; the dialog recognises the current page,
// then all pages. The floor of one page is `tesseract <png> stdout -l eng
// tsv` on the very PNG the page sends (taken from its canvas) plus the
// page's own PNG encoding of that canvas; the floor of all pages is N such
// Tesseract runs. Prints both ratios.
//
//   node bench/ocr/dialog.mjs [--pages N] [--runs N]
//
// QUILLSPAN_BENCH_SMALL=1 uses 3 pages and one run. Needs the built program
// (QUILLSPAN_BINARY or build/cmake/bin/quillspan), tesseract, pdftoppm, and
// a display (run-benches.sh gives it Xvfb).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { renderPage } from "../../tests/fixtures/ocr/make-ocr-fixtures.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";

const { PDFDocument } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const SOURCE = join(root, "tests/fixtures/ocr/three-lines.pdf");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const PAGE = [612, 396];

const { values } = parseArgs({ options: { pages: { type: "string" }, runs: { type: "string" } } });
const small = process.env.QUILLSPAN_BENCH_SMALL === "1";
const pageCount = small ? 3 : Number(values.pages ?? 20);
const runs = small ? 1 : Number(values.runs ?? 3);
process.env.QUILLSPAN_BINARY ??= join(root, "build/cmake/bin/quillspan");

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function scanDocument(folder) {
  const png = readFileSync(renderPage(SOURCE, join(folder, "scan")));
  const doc = await PDFDocument.create();
  const image = await doc.embedPng(png);
  for (let index = 0; index < pageCount; index += 1) {
    doc.addPage(PAGE).drawImage(image, { x: 0, y: 0, width: PAGE[0], height: PAGE[1] });
  }
  const path = join(folder, "scan.pdf");
  writeFileSync(path, await doc.save());
  return path;
}

async function openFile(session, path) {
  await session.execute('document.getElementById("new-file-btn").click()');
  const input = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
  await session.command("POST", `/element/${input[ELEMENT_KEY]}/value`, { text: path });
  await session.waitFor(
    `return document.querySelectorAll("#pdf-container .page").length === ${pageCount} &&
    window.__marramPagesLoading === false`,
    { timeoutMs: 120000 },
  );
}

// Milliseconds from Start OCR to the final status, measured in the page.
async function timeDialog(session, pages) {
  return session.executeAsync(`
    document.getElementById("page-dropdown-btn").click();
    document.getElementById("ocr-btn").click();
    await new Promise((resolve) => setTimeout(resolve, 200));
    document.getElementById("ocr-pages").value = ${JSON.stringify(pages)};
    document.getElementById("ocr-add-layer").checked = true;
    document.getElementById("ocr-copy-text").checked = false;
    const status = document.getElementById("ocr-status");
    const start = document.getElementById("ocr-start");
    const began = performance.now();
    start.click();
    while (start.disabled || status.hidden) await new Promise((resolve) => setTimeout(resolve, 5));
    const elapsed = performance.now() - began;
    if (status.textContent !== "Searchable text layer added to pages!") throw new Error(status.textContent);
    document.getElementById("ocr-cancel").click();
    return elapsed;`);
}

// The PNG page 1's canvas gives, and the time the page takes to encode it.
async function canvasPng(session) {
  return JSON.parse(
    await session.executeAsync(`
    const canvas = document.querySelector('#pdf-container .page[data-page-num="1"] canvas');
    const times = [];
    let url = "";
    for (let i = 0; i < 3; i += 1) {
      const began = performance.now();
      url = canvas.toDataURL("image/png");
      times.push(performance.now() - began);
    }
    times.sort((a, b) => a - b);
    return JSON.stringify({ base64: url.split(",")[1], encodeMs: times[1], width: canvas.width, height: canvas.height });`),
  );
}

function tesseractMs(png) {
  const began = process.hrtime.bigint();
  execFileSync("tesseract", [png, "stdout", "-l", "eng", "tsv"], {
    env: { ...process.env, OMP_THREAD_LIMIT: "1" },
    stdio: ["ignore", "ignore", "ignore"],
  });
  return Number(process.hrtime.bigint() - began) / 1e6;
}

const folder = mkdtempSync(join(tmpdir(), "quillspan-ocr-dialog-bench-"));
const { driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
try {
  await openFile(session, await scanDocument(folder));
  const { base64, encodeMs, width, height } = await canvasPng(session);
  const png = join(folder, "canvas.png");
  writeFileSync(png, Buffer.from(base64, "base64"));
  const one = [];
  const all = [];
  const alone = [];
  for (let run = 0; run < runs; run += 1) {
    alone.push(tesseractMs(png));
    one.push(await timeDialog(session, "current"));
    const many = [];
    for (let page = 0; page < pageCount; page += 1) many.push(tesseractMs(png));
    all.push({ dialog: await timeDialog(session, "all"), floor: many.reduce((sum, ms) => sum + ms, 0) });
  }
  const pageFloor = median(alone) + encodeMs;
  const dialogAll = median(all.map((entry) => entry.dialog));
  const floorAll = median(all.map((entry) => entry.floor));
  console.log(`OCR dialog bench: ${pageCount}-page scan, canvas ${width} x ${height}, median of ${runs} run(s)`);
  console.log(
    `one page:   dialog ${median(one).toFixed(0)} ms; tesseract alone ${median(alone).toFixed(0)} ms + PNG encoding ${encodeMs.toFixed(0)} ms`,
  );
  console.log(`one page ratio: ${(median(one) / pageFloor).toFixed(2)} (goal at most 1.2)`);
  console.log(`all pages:  dialog ${dialogAll.toFixed(0)} ms; ${pageCount} tesseract runs ${floorAll.toFixed(0)} ms`);
  console.log(`all pages ratio: ${(dialogAll / floorAll).toFixed(2)} (goal at most 1.3)`);
} finally {
  await driver.stop();
  rmSync(folder, { recursive: true, force: true });
}
