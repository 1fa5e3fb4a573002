#!/usr/bin/env node
// Extract Images in Debian's Chromium against build/public/:
//   speed   `extractImagesFromPdfBytes(bytes, "all", "png")` on 20 pages each
//           holding its own 800 x 600 Flate image, against
//           `pdfimages -png` of the same file (limit 3x);
//   memory  the same call on 60 pages each holding its own 3000 x 4000 JPEG:
//           the peak growth of the browser's renderer processes (resident
//           sets summed, sampled every 50 ms) over its size before the call (limit 500 MB).
// With QUILLSPAN_BENCH_SMALL=1: 4 pages and 10 pages of 1500 x 2000, one
// run, no limits enforced.
//
//   node bench/images/run.mjs [--runs N]
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { makePng } from "../../tests/fixtures/conversions/image-documents.mjs";
import { SMALL, median, runPageBench } from "../support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument } = require("pdf-lib-plus-encrypt");

const SPEED_PAGES = SMALL ? 4 : 20;
const MEMORY_PAGES = SMALL ? 10 : 60;
const [JPEG_WIDTH, JPEG_HEIGHT] = SMALL ? [1500, 2000] : [3000, 4000];
const LIMIT_RATIO = 3;
const LIMIT_GROWTH_MB = 500;
const CALL_TIMEOUT_MS = 600_000;

async function flatePages(count) {
  const pdf = await PDFDocument.create();
  for (let n = 0; n < count; n++) {
    const png = makePng(800, 600, (x, y) => [(x + n * 7) & 255, (y * 3 + n) & 255, (x ^ y) & 255, 255]);
    pdf.addPage([612, 792]).drawImage(await pdf.embedPng(png), { x: 6, y: 100, width: 600, height: 450 });
  }
  return pdf.save({ useObjectStreams: false });
}

// Distinct photos made by ImageMagick (faster than a JavaScript encoder at this size).
async function jpegPages(count, folder) {
  const pdf = await PDFDocument.create();
  for (let n = 0; n < count; n++) {
    const path = join(folder, `photo-${n}.jpg`);
    execFileSync("convert", [
      "-size",
      `${JPEG_WIDTH}x${JPEG_HEIGHT}`,
      `gradient:rgb(${n * 4},40,200)-rgb(250,${n * 3},20)`,
      "-fill",
      "white",
      "-pointsize",
      "300",
      "-annotate",
      "+200+2000",
      `page ${n + 1}`,
      "-quality",
      "80",
      path,
    ]);
    pdf.addPage([612, 792]).drawImage(await pdf.embedJpg(readFileSync(path)), { x: 0, y: 0, width: 612, height: 792 });
    rmSync(path);
  }
  return pdf.save({ useObjectStreams: false });
}

function pdfimagesMs(input, folder) {
  const start = process.hrtime.bigint();
  const result = spawnSync("pdfimages", ["-png", input, join(folder, "img")]);
  if (result.status !== 0) throw new Error(`pdfimages failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The renderer processes of the Chromium this script started (its descendants only:
// other programs on the machine may run Chromium too).
function ownRendererPids() {
  const parents = new Map();
  const renderers = new Set();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(
        pid,
        readFileSync(`/proc/${pid}/stat`, "utf8")
          .replace(/^.*\) /, "")
          .split(" ")[1],
      );
      if (readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) renderers.add(pid);
    } catch {
      // The process ended meanwhile.
    }
  }
  const own = String(process.pid);
  const descends = (pid) => {
    for (let at = pid, steps = 0; at && steps < 64; at = parents.get(at), steps++) if (at === own) return true;
    return false;
  };
  return [...renderers].filter(descends);
}

const renderersMb = () => ownRendererPids().reduce((sum, pid) => sum + rssMb(pid), 0);

function rssMb(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8")
      .split("\n")
      .find((entry) => entry.startsWith("VmRSS:"));
    return Number(line.split(/\s+/)[1]) / 1024;
  } catch {
    return 0;
  }
}

// A page of the editor serving `path` as /bench/input.pdf.
async function editorPage(browser, origin, path) {
  const page = await browser.newPage();
  page.setDefaultTimeout(CALL_TIMEOUT_MS);
  await page.route("**/bench/input.pdf", (route) => route.fulfill({ path, contentType: "application/pdf" }));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => typeof window.__QUILLSPAN_TEST__?.extractImagesFromPdfBytes === "function");
  return { page };
}

const extractInPage = (page) =>
  page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch("/bench/input.pdf")).arrayBuffer());
    const start = performance.now();
    const result = await window.__QUILLSPAN_TEST__.extractImagesFromPdfBytes(bytes, "all", "png");
    return {
      ms: performance.now() - start,
      images: result.images.length,
      skipped: result.skipped,
      warnings: result.warnings,
    };
  });

runPageBench("images", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({ options: { runs: { type: "string", default: SMALL ? "1" : "3" } } });
  const runs = Math.max(1, Number(values.runs));
  const speedInput = join(scratch, "flate.pdf");
  writeFileSync(speedInput, await flatePages(SPEED_PAGES));
  const poppler = median(Array.from({ length: runs }, () => pdfimagesMs(speedInput, mkdtempSync(join(scratch, "p-")))));
  const { page } = await editorPage(browser, origin, speedInput);
  await extractInPage(page);
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await extractInPage(page));
  await page.close();
  if (results[0].images !== SPEED_PAGES) throw new Error(`extracted ${results[0].images} of ${SPEED_PAGES} images`);
  const ms = median(results.map((result) => result.ms));
  const ratio = ms / poppler;
  console.log(
    `Extract Images, ${SPEED_PAGES} pages of 800 x 600 Flate images, median of ${runs} runs (Chromium ${browser.version()})`,
  );
  console.log(`  extractImagesFromPdfBytes (PNG) ${ms.toFixed(0)} ms`);
  console.log(`  pdfimages -png                  ${poppler.toFixed(0)} ms`);
  console.log(`  ratio ${ratio.toFixed(2)} (limit ${LIMIT_RATIO})`);

  const memoryInput = join(scratch, "photos.pdf");
  writeFileSync(memoryInput, await jpegPages(MEMORY_PAGES, scratch));
  const memory = await editorPage(browser, origin, memoryInput);
  if (ownRendererPids().length === 0) throw new Error("no renderer process of this browser was found");
  const baseline = renderersMb();
  let peak = baseline;
  const sampler = setInterval(() => {
    peak = Math.max(peak, renderersMb());
  }, 50);
  const outcome = await extractInPage(memory.page);
  clearInterval(sampler);
  await memory.page.close();
  if (outcome.images !== MEMORY_PAGES)
    throw new Error(`extracted ${outcome.images} of ${MEMORY_PAGES}: ${outcome.warnings.join("; ")}`);
  const growth = peak - baseline;
  console.log(`Extract Images, ${MEMORY_PAGES} pages each holding a ${JPEG_WIDTH} x ${JPEG_HEIGHT} JPEG, as PNG`);
  console.log(
    `  time ${(outcome.ms / 1000).toFixed(1)} s; renderers ${baseline.toFixed(0)} MB before, peak ${peak.toFixed(0)} MB`,
  );
  console.log(`  growth ${growth.toFixed(0)} MB (limit ${LIMIT_GROWTH_MB} MB)`);
  if (!SMALL && (ratio > LIMIT_RATIO || growth > LIMIT_GROWTH_MB)) process.exitCode = 2;
});
