#!/usr/bin/env node
// Export JPG's page images in the real desktop program (WebKitGTK): the
// exported 20-page text PDF rendered at 150 dpi and encoded as JPEG, by the
// encoder's workers and by the canvas's own toBlob, the two taking turns
// after a first warming run, beside `pdftoppm -r 150 -jpeg` of the same
// file. The save panel is left out (it waits for the user). The editor is
// left to finish its own rendering of the opened pages first. Prints the
// medians, the ratio of the workers' time to pdftoppm's and the load
// average. Run under a display, e.g.
// `xvfb-run -a node bench/pagetools/jpg-export-desktop.mjs`.
// With QUILLSPAN_BENCH_SMALL=1: 5 pages, one run of each.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = SMALL ? 5 : 20;
const RUNS = SMALL ? 1 : 5;
const SETTLE_MS = SMALL ? 2000 : 15000;
const OPEN_TIMEOUT_MS = 60000;
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

const binary = process.env.QUILLSPAN_BINARY ?? new URL("../../build/cmake/bin/quillspan", import.meta.url).pathname;
if (!existsSync(binary)) {
  console.error(`jpg-export-desktop: ${binary} is missing; build it (cmake --build build/cmake)`);
  process.exit(1);
}
process.env.QUILLSPAN_BINARY = binary;

function pdftoppmMs(input, prefix) {
  const start = process.hrtime.bigint();
  const result = spawnSync("pdftoppm", ["-r", "150", "-jpeg", input, prefix]);
  if (result.status !== 0) throw new Error(`pdftoppm failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// In the page: the export opened with the rendering library, then `runs`
// turns of workers and canvas (after one warming run of each); each run's
// milliseconds, image count and the canvas encodings the workers' runs made.
const PAGE_RUNS = `
  const [runs] = args;
  const { renderPagesAsJpegs } = await import("/js/export/jpg-export.js");
  const { startJpegEncoder } = await import("/js/export/jpg-encoder.js");
  const { createPdfJsDocumentOptions, getPdfjsLib } = await import("/js/render/pdfjs-setup.js");
  const { pdfBlob } = await window.generatePDF({ skipPassword: true });
  const data = new Uint8Array(await pdfBlob.arrayBuffer());
  const pdf = await getPdfjsLib().getDocument(createPdfJsDocumentOptions({ data })).promise;
  let canvasEncodings = 0;
  const ownToBlob = HTMLCanvasElement.prototype.toBlob;
  HTMLCanvasElement.prototype.toBlob = function counted(...rest) {
    canvasEncodings += 1;
    return ownToBlob.apply(this, rest);
  };
  const timed = async (encode) => {
    const start = performance.now();
    const images = await renderPagesAsJpegs(pdf, encode ? { encode } : {});
    return { ms: performance.now() - start, images: images.length };
  };
  const results = { workers: [], canvas: [] };
  try {
    for (let run = 0; run <= runs; run++) {
      const encoder = startJpegEncoder();
      await encoder.started;
      canvasEncodings = 0;
      const workers = await timed(encoder.encode);
      encoder.close();
      const canvasByWorkers = canvasEncodings;
      const canvas = await timed(null);
      if (run > 0) {
        results.workers.push({ ...workers, canvasEncodings: canvasByWorkers });
        results.canvas.push(canvas);
      }
    }
  } finally {
    HTMLCanvasElement.prototype.toBlob = ownToBlob;
    await pdf.destroy();
  }
  return results;`;

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-jpg-desktop-"));
  const { driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
  try {
    const input = join(scratch, "long.pdf");
    writeFileSync(input, await longDocument(PAGES));
    await session.execute('document.getElementById("new-file-btn").click()');
    const found = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
    await session.command("POST", `/element/${found[ELEMENT_KEY]}/value`, { text: input });
    await session.waitFor(`return document.querySelectorAll("#pdf-container .page").length === ${PAGES} &&
      window.__marramPagesLoading === false && getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
    { timeoutMs: OPEN_TIMEOUT_MS });
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const loadBefore = loadavg()[0];
    const poppler = median(Array.from({ length: RUNS }, (_, run) => pdftoppmMs(input, join(scratch, `p${run}`))));
    const { workers, canvas } = await session.executeAsync(PAGE_RUNS, [RUNS]);
    const loadAfter = loadavg()[0];
    if ([...workers, ...canvas].some((run) => run.images !== PAGES)) throw new Error("a run did not give every page");
    if (workers.some((run) => run.canvasEncodings > 0)) throw new Error("the workers were not used: the canvas encoded");
    const workersMs = median(workers.map((run) => run.ms));
    const canvasMs = median(canvas.map((run) => run.ms));
    console.log(`Export JPG page images in the desktop program, ${PAGES}-page text PDF at 150 dpi, median of ${RUNS} runs`);
    console.log(`  render and encode, workers       ${workersMs.toFixed(0)} ms`);
    console.log(`  render and encode, canvas toBlob ${canvasMs.toFixed(0)} ms`);
    console.log(`  pdftoppm -r 150 -jpeg            ${poppler.toFixed(0)} ms`);
    console.log(`  ratio (workers / pdftoppm) ${(workersMs / poppler).toFixed(1)}`);
    console.log(`  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`);
  } finally {
    await driver.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
