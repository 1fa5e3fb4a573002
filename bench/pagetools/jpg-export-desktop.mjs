#!/usr/bin/env node
// Export JPG's page images in the real desktop program (WebKitGTK): the
// exported 20-page text PDF rendered at 150 dpi and encoded as JPEG as the
// button does it, after a first warming run, against `pdftoppm -r 150
// -jpeg` of the same file. The save panel is left
// out (it waits for the user). The editor is left to finish its own
// rendering of the opened pages first. Then the whole button, from the
// press to the save panel (with the loading overlay shown, the export, the
// images, the ZIP and its hand-over to the host), with a stand-in panel
// that answers "cancelled" at once. Prints the medians, the ratio and
// the load average. Run under a display, e.g.
// `xvfb-run -a node bench/pagetools/jpg-export-desktop.mjs`.
// With QUILLSPAN_BENCH_SMALL=1: 5 pages, one run.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { openFile } from "../../tests/desktop/support/open-file.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = SMALL ? 5 : 20;
const RUNS = SMALL ? 1 : 5;
const SETTLE_MS = SMALL ? 2000 : 15000;
const OPEN_TIMEOUT_MS = 60000;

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

// In the page: the export opened with the rendering library, then one
// warming run and `runs` timed runs of the page images; each run's
// milliseconds and image count.
const PAGE_RUNS = `
  const [runs] = args;
  const { renderPagesAsJpegs } = await import("/js/export/jpg-export.js");
  const { createPdfJsDocumentOptions, getPdfjsLib } = await import("/js/render/pdfjs-setup.js");
  const { pdfBlob } = await window.generatePDF({ skipPassword: true });
  const data = new Uint8Array(await pdfBlob.arrayBuffer());
  const pdf = await getPdfjsLib().getDocument(createPdfJsDocumentOptions({ data })).promise;
  const results = [];
  try {
    for (let run = 0; run <= runs; run++) {
      const start = performance.now();
      const images = await renderPagesAsJpegs(pdf);
      if (run > 0) results.push({ ms: performance.now() - start, images: images.length });
    }
  } finally {
    await pdf.destroy();
  }
  return results;`;

// In the page: `runs` presses of Export JPG, each timed up to the save
// panel, which a stand-in answers with a cancel (no file is written).
const BUTTON_RUNS = `
  const [runs] = args;
  const api = window.DesktopAPI;
  const original = api.saveFileDialog;
  const results = [];
  try {
    for (let run = 0; run < runs; run++) {
      let reached;
      const panel = new Promise((resolve) => { reached = resolve; });
      api.saveFileDialog = async (data, name) => { reached({ at: performance.now(), name }); return { success: false }; };
      const start = performance.now();
      document.getElementById("jpg-export-btn").click();
      const { at, name } = await panel;
      results.push({ ms: at - start, name });
      while (getComputedStyle(document.getElementById("loading-overlay")).display !== "none") {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    }
  } finally {
    api.saveFileDialog = original;
  }
  return results;`;

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-jpg-desktop-"));
  const { driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
  try {
    const input = join(scratch, "long.pdf");
    writeFileSync(input, await longDocument(PAGES));
    await openFile(session, input, {
      pages: PAGES,
      also: "window.__marramPagesLoading === false",
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const loadBefore = loadavg()[0];
    const poppler = [];
    for (let run = 0; run < RUNS; run++) poppler.push(pdftoppmMs(input, join(scratch, `p${run}`)));
    const runs = await session.executeAsync(PAGE_RUNS, [RUNS]);
    const presses = await session.executeAsync(BUTTON_RUNS, [RUNS]);
    const loadAfter = loadavg()[0];
    if (runs.some((run) => run.images !== PAGES)) throw new Error("a run did not give every page");
    if (presses.some((press) => press.name !== "long_jpg.zip"))
      throw new Error("a press did not reach the save panel with the ZIP");
    const ms = median(runs.map((run) => run.ms));
    const popplerMs = median(poppler);
    console.log(
      `Export JPG page images in the desktop program, ${PAGES}-page text PDF at 150 dpi, median of ${RUNS} runs`,
    );
    console.log(`  render and encode (no save panel) ${ms.toFixed(0)} ms`);
    console.log(`  pdftoppm -r 150 -jpeg             ${popplerMs.toFixed(0)} ms`);
    console.log(`  ratio ${(ms / popplerMs).toFixed(1)}`);
    const pressMs = median(presses.map((press) => press.ms));
    console.log(
      `  press to save panel (overlay shown) ${pressMs.toFixed(0)} ms, ratio ${(pressMs / popplerMs).toFixed(1)}`,
    );
    console.log(
      `  runs: images ${runs.map((run) => run.ms.toFixed(0)).join(", ")} ms; presses ${presses.map((press) => press.ms.toFixed(0)).join(", ")} ms`,
    );
    console.log(
      `  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`,
    );
  } finally {
    await driver.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
