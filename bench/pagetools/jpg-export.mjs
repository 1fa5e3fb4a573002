#!/usr/bin/env node
// Export JPG of a 20-page text PDF in Debian's Chromium against
// build/public/: from the press of Export JPG to the saved ZIP (the export,
// 20 renders at 150 dpi, JPEG encoding, the archive), against
// `pdftoppm -r 150 -jpeg` of the same file, the two taking turns so both
// see the same machine load; and pdf.js alone in the same browser
// rendering and encoding the same pages the same way (two pages at a time,
// one canvas each, reused), which is as fast as the button can be in this
// browser. Prints the medians of the runs, their ratios and the load
// average before and after. With QUILLSPAN_BENCH_SMALL=1:
// 5 pages, one run.
//
//   node bench/pagetools/jpg-export.mjs [--runs N]
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import stageWhenStale from "../../tests/page/support/global-setup.mjs";
import { startStaticServer } from "../../tests/page/support/static-server.mjs";
import { SMALL, inBarePage, launchChromium, median } from "../support.mjs";

const PAGES = SMALL ? 5 : 20;
const LIMIT_RATIO = 3;
const LOAD_TIMEOUT_MS = 120_000;

// pdf.js alone: every page at 150 dpi on a white opaque canvas, encoded
// as JPEG at quality 0.9, two pages at a time.
const BARE_PATH = "/bench-jpg-bare.html";
const WORKER_START_MS = 1000;
const BARE_PAGE = `<!DOCTYPE html><meta charset="utf-8"><script type="module">
import * as pdfjsLib from "/pdf.mjs";
pdfjsLib.GlobalWorkerOptions.workerPort = new Worker("/pdf.worker.mjs?v=bench", { type: "module" });
window.renderAndEncode = async (base64) => {
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const start = performance.now();
  const pdf = await pdfjsLib.getDocument({ data, standardFontDataUrl: "/web/standard_fonts/", wasmUrl: "/web/wasm/",
    isEvalSupported: false }).promise;
  let next = 1;
  let bytes = 0;
  const lane = async () => {
    const canvas = document.createElement("canvas");
    const context = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
    while (next <= pdf.numPages) {
      const page = await pdf.getPage(next++);
      const viewport = page.getViewport({ scale: 150 / 72 });
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      context.fillStyle = "#fff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      await page.render({ canvas, viewport, background: "#fff" }).promise;
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.9));
      if (!blob) throw new Error("JPEG encoding failed");
      bytes += blob.size;
    }
    canvas.width = 0;
    canvas.height = 0;
  };
  await Promise.all([lane(), lane()]);
  const elapsed = performance.now() - start;
  await pdf.destroy();
  return { elapsed, bytes };
};
window.benchReady = true;
</script>`;

async function bareRun(browser, origin, base64) {
  // Its worker starts with the page; the editor's is warm when the button is pressed.
  const { elapsed, bytes } = await inBarePage(
    browser,
    origin,
    { path: BARE_PATH, html: BARE_PAGE, warmMs: WORKER_START_MS },
    (data) => window.renderAndEncode(data),
    base64,
  );
  if (bytes === 0) throw new Error("pdf.js alone encoded nothing");
  return elapsed;
}

function pdftoppmMs(input, prefix) {
  const start = process.hrtime.bigint();
  const result = spawnSync("pdftoppm", ["-r", "150", "-jpeg", input, prefix]);
  if (result.status !== 0) throw new Error(`pdftoppm failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function exportRun(browser, origin, input) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 }, acceptDownloads: true });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await page.setInputFiles("#file-input", [input]);
  await page.waitForFunction(
    (count) =>
      document.querySelectorAll("#pdf-container .page").length === count &&
      window.__marramPagesLoading === false &&
      window.previewItems?.length === count &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none",
    PAGES,
    { timeout: LOAD_TIMEOUT_MS },
  );
  await page.click("#page-dropdown-btn");
  const start = Date.now();
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: LOAD_TIMEOUT_MS }),
    page.click("#jpg-export-btn"),
  ]);
  const ms = Date.now() - start;
  const name = download.suggestedFilename();
  await page.close();
  return { ms, name };
}

async function main() {
  const { values } = parseArgs({ options: { runs: { type: "string", default: SMALL ? "1" : "5" } } });
  const runs = Math.max(1, Number(values.runs));
  stageWhenStale();
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-jpg-"));
  const server = await startStaticServer();
  const browser = await launchChromium();
  try {
    const input = join(scratch, "long.pdf");
    const bytes = await longDocument(PAGES);
    writeFileSync(input, bytes);
    const base64 = Buffer.from(bytes).toString("base64");
    const loadBefore = loadavg()[0];
    const popplerRuns = [];
    const bareRuns = [];
    const results = [];
    for (let run = 0; run < runs; run++) {
      popplerRuns.push(pdftoppmMs(input, join(scratch, `p${run}`)));
      bareRuns.push(await bareRun(browser, server.origin, base64));
      results.push(await exportRun(browser, server.origin, input));
    }
    const loadAfter = loadavg()[0];
    const poppler = median(popplerRuns);
    const ms = median(results.map((result) => result.ms));
    if (results[0].name !== "long_jpg.zip") throw new Error(`unexpected output ${results[0].name}`);
    console.log(
      `Export JPG, ${PAGES}-page text PDF at 150 dpi, median of ${runs} runs (Chromium ${browser.version()})`,
    );
    console.log(`  Export JPG (press to saved ZIP) ${ms.toFixed(0)} ms`);
    console.log(`  pdftoppm -r 150 -jpeg           ${poppler.toFixed(0)} ms`);
    const ratio = ms / poppler;
    console.log(`  ratio ${ratio.toFixed(1)} (limit ${LIMIT_RATIO})`);
    const bare = median(bareRuns);
    console.log(
      `  pdf.js alone, render and encode ${bare.toFixed(0)} ms (ratio ${(bare / poppler).toFixed(1)}; the button ${(ms / bare).toFixed(1)}x of it)`,
    );
    console.log(
      `  runs: export ${results.map((result) => result.ms).join(", ")} ms; pdftoppm ${popplerRuns.map((value) => value.toFixed(0)).join(", ")} ms`,
    );
    console.log(
      `  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`,
    );
    if (!SMALL && ratio > LIMIT_RATIO) process.exitCode = 2;
  } finally {
    await browser.close();
    await server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
