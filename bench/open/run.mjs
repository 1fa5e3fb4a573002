#!/usr/bin/env node
// Opening a 300-page and a 2,000-page text PDF (generated here) in the editor, in Debian's Chromium against
// build/public/ served as the page tests serve it. Prints, as medians of
// several runs: the time from choosing the file to the first rendered page,
// to the frame that shows it painted and to the loading overlay hidden, each
// also as a ratio to pdf.js alone rendering page 1 of the same file in the
// same browser (rendered, and painted); pdf.js alone
// reading every page's text and building its text layer with its own
// builder (which a load does for every page before the overlay hides, so
// no load can hide it sooner), as a ratio to the same page 1; and the
// page's JS heap after the load (after a garbage collection); then the
// growth of the overlay time per page between the two sizes, with the load
// average before and after each size's runs. Then, for each size, the warm
// open: the editor and pdf.js alone each in one page kept for all runs,
// their worker running and past one open of the file, page 1 rendered at
// zoom 1 from the bytes in hand, the two taking turns run by run; both
// medians printed with their ratio. With QUILLSPAN_BENCH_SMALL=1 a 20-page PDF, once.
//
//   node bench/open/run.mjs [--runs N] [--pages N,N...]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import stageWhenStale from "../../tests/page/support/global-setup.mjs";
import { startStaticServer } from "../../tests/page/support/static-server.mjs";
import { SMALL, inBarePage, launchChromium, median } from "../support.mjs";

const VIEWPORT = { width: 1200, height: 800 };
const BASELINE_PATH = "/bench-open-baseline.html";
const CSS_UNITS = 96 / 72;
const LOAD_TIMEOUT_MS = 300_000;
// Both sides start their rendering worker and give it this long to load its
// script before the clock starts: what is measured is the open, not the
// worker's start, which the editor does early (a user's file choice takes
// longer than this).
const WORKER_START_MS = 1000;

// pdf.js alone: open the bytes and render page 1 at the editor's scale
// (renderFirstPage), or build every page's text layer in page order from
// text contents requested ahead, into page-sized boxes that join the
// document at the end, so that the browser lays out nothing in between
// (buildTextLayers).
const BASELINE_PAGE = `<!DOCTYPE html><meta charset="utf-8"><link rel="stylesheet" href="/css/pdf_viewer.css">
<canvas id="c"></canvas><div id="layers"></div>
<script type="module">
import * as pdfjsLib from "/pdf.mjs";
const worker = new Worker("/pdf.worker.mjs?v=bench", { type: "module" });
pdfjsLib.GlobalWorkerOptions.workerPort = worker;
// The next animation frame, whose rendering steps paint what was drawn (at
// most a quarter second later, for a window that does not paint). Its
// callback time is taken rather than a task after it: the editor goes on
// with its load in the tasks that follow that frame.
const nextFrame = () => new Promise((resolve) => {
  const timer = setTimeout(resolve, 250);
  requestAnimationFrame(() => { clearTimeout(timer); resolve(); });
});
window.renderFirstPage = async (base64, scale) => {
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const start = performance.now();
  const pdf = await pdfjsLib.getDocument({ data, cMapUrl: "/web/cmaps/", cMapPacked: true,
    standardFontDataUrl: "/web/standard_fonts/", wasmUrl: "/web/wasm/", isEvalSupported: false }).promise;
  const page = await pdf.getPage(1);
  const viewport = page.getViewport({ scale: scale * devicePixelRatio });
  const canvas = document.getElementById("c");
  canvas.width = Math.ceil(viewport.width);
  canvas.height = Math.ceil(viewport.height);
  await page.render({ canvas, viewport }).promise;
  const rendered = performance.now() - start;
  await nextFrame();
  const painted = performance.now() - start;
  await pdf.destroy();
  return { rendered, painted };
};
window.buildTextLayers = async (base64, scale, ahead) => {
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const start = performance.now();
  const pdf = await pdfjsLib.getDocument({ data, cMapUrl: "/web/cmaps/", cMapPacked: true,
    standardFontDataUrl: "/web/standard_fonts/", wasmUrl: "/web/wasm/", isEvalSupported: false }).promise;
  const requests = [];
  const request = (n) => {
    requests[n] ??= pdf.getPage(n).then(async (page) => ({ page, text: await page.getTextContent() }));
    return requests[n];
  };
  const area = document.createElement("div");
  for (let n = 1; n <= pdf.numPages; n++) {
    for (let k = n; k <= Math.min(pdf.numPages, n + ahead); k++) request(k);
    const { page, text } = await request(n);
    const viewport = page.getViewport({ scale });
    const box = document.createElement("div");
    box.style.cssText = \`position: relative; width: \${viewport.width}px; height: \${viewport.height}px; --scale-factor: \${scale}; --total-scale-factor: \${scale}\`;
    const layer = document.createElement("div");
    layer.className = "textLayer";
    box.append(layer);
    area.append(box);
    await new pdfjsLib.TextLayer({ textContentSource: text, container: layer, viewport }).render();
  }
  document.getElementById("layers").append(area);
  const elapsed = performance.now() - start;
  const built = area.querySelectorAll(".textLayer span").length;
  await pdf.destroy();
  if (built === 0) throw new Error("pdf.js built no text layer span");
  return elapsed;
};
window.benchReady = true;
</script>`;

// The editor's look-ahead of library requests during a load.
const TEXT_LAYER_LOOKAHEAD = 24;

function baselineRun(browser, origin, base64, what = "renderFirstPage") {
  return inBarePage(
    browser,
    origin,
    { path: BASELINE_PATH, html: BASELINE_PAGE, warmMs: WORKER_START_MS },
    ([name, data, scale, ahead]) => window[name](data, scale, ahead),
    [what, base64, CSS_UNITS, TEXT_LAYER_LOOKAHEAD],
  );
}

// Marks, in page time, the file input's change, the first page box in the
// page area (it is attached once its canvas is rendered), the next frame
// (whose rendering steps paint it; the pdf.js page takes its own the same
// way) and the overlay being hidden after it was shown.
function installProbes() {
  const marks = {};
  window.__openMarks = marks;
  document.getElementById("file-input").addEventListener(
    "change",
    () => {
      marks.chosen = performance.now();
    },
    { capture: true },
  );
  new MutationObserver(() => {
    if (marks.firstPage === undefined && document.querySelector('#pdf-container .page[data-page-num="1"]')) {
      marks.firstPage = performance.now();
      requestAnimationFrame(() => {
        marks.firstPainted = performance.now();
      });
    }
  }).observe(document.getElementById("pdf-container"), { childList: true });
  const overlay = document.getElementById("loading-overlay");
  new MutationObserver(() => {
    if (overlay.style.display === "block") marks.shown = true;
    if (marks.shown && overlay.style.display === "none" && marks.hidden === undefined) marks.hidden = performance.now();
  }).observe(overlay, { attributes: true, attributeFilter: ["style"] });
}

async function editorRun(browser, origin, path, pageCount) {
  const page = await warmEditorPage(browser, origin);
  await page.evaluate(installProbes);
  await page.setInputFiles("#file-input", path);
  await page.waitForFunction(() => window.__openMarks.hidden !== undefined, null, { timeout: LOAD_TIMEOUT_MS });
  const marks = await page.evaluate(() => window.__openMarks);
  const pages = await page.locator("#pdf-container .page").count();
  if (pages !== pageCount) throw new Error(`the editor shows ${pages} pages, expected ${pageCount}`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  await page.close();
  return {
    firstPage: marks.firstPage - marks.chosen,
    firstPainted: marks.firstPainted - marks.chosen,
    overlayHidden: marks.hidden - marks.chosen,
    heap: usedSize,
  };
}

// Warm open, as a user who already has the editor up meets it: one page
// per side kept for all runs, the rendering worker started and past one
// open of the same file (not timed), then each run opens the bytes in hand
// and renders page 1 at zoom 1. The sides take turns, run by run.
async function warmBaselinePage(browser, origin) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.route(`${origin}${BASELINE_PATH}`, (route) =>
    route.fulfill({ contentType: "text/html", body: BASELINE_PAGE }),
  );
  await page.goto(`${origin}${BASELINE_PATH}`);
  await page.waitForFunction(() => window.benchReady === true);
  await page.waitForTimeout(WORKER_START_MS);
  return page;
}

function warmBaselineRun(page, base64) {
  return page.evaluate(([data, scale]) => window.renderFirstPage(data, scale), [base64, CSS_UNITS]);
}

async function warmEditorPage(browser, origin) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () =>
      Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons) &&
      typeof window.__QUILLSPAN_TEST__?.loadPdf === "function",
  );
  await page.evaluate(() => window.__QUILLSPAN_TEST__.ensurePdfJsWorkerWarm());
  await page.waitForTimeout(WORKER_START_MS);
  return page;
}

async function warmEditorRun(page, path, pageCount) {
  // The previous document is put away before the clock starts: taking down
  // its page boxes is no part of opening this one.
  await page.evaluate(async () => {
    window.__QUILLSPAN_TEST__.resetEditor();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  });
  await page.evaluate(installProbes);
  await page.setInputFiles("#file-input", path);
  await page.waitForFunction(() => window.__openMarks.hidden !== undefined, null, { timeout: LOAD_TIMEOUT_MS });
  const marks = await page.evaluate(() => window.__openMarks);
  const pages = await page.locator("#pdf-container .page").count();
  if (pages !== pageCount) throw new Error(`the editor shows ${pages} pages, expected ${pageCount}`);
  // The layers built after the overlay end before the next open starts.
  await page.waitForFunction(() => window.__marramPagesLoading === false, null, { timeout: LOAD_TIMEOUT_MS });
  return { firstPage: marks.firstPage - marks.chosen, firstPainted: marks.firstPainted - marks.chosen };
}

async function warmCase(browser, origin, path, base64, pageCount, runs) {
  const baselinePage = await warmBaselinePage(browser, origin);
  const editorPage = await warmEditorPage(browser, origin);
  try {
    await warmBaselineRun(baselinePage, base64);
    await warmEditorRun(editorPage, path, pageCount);
    const baseline = [];
    const editor = [];
    for (let run = 0; run < runs; run++) {
      baseline.push(await warmBaselineRun(baselinePage, base64));
      editor.push(await warmEditorRun(editorPage, path, pageCount));
    }
    const base = median(baseline.map((r) => r.rendered));
    const first = median(editor.map((r) => r.firstPage));
    console.log(`  warm (worker running, past one open; median of ${runs}):`);
    console.log(
      `    pdf.js alone, page 1 rendered: ${base.toFixed(0)} ms  (${baseline.map((r) => r.rendered.toFixed(0)).join(", ")})`,
    );
    console.log(
      `    editor, first page rendered:   ${first.toFixed(0)} ms  (${editor.map((r) => r.firstPage.toFixed(0)).join(", ")})  (x${(first / base).toFixed(2)}; goal 1.3)`,
    );
  } finally {
    await baselinePage.close();
    await editorPage.close();
  }
}

async function benchCase(browser, origin, scratch, pageCount, runs) {
  const bytes = await longDocument(pageCount);
  const path = join(scratch, `long-${pageCount}.pdf`);
  writeFileSync(path, bytes);
  const base64 = Buffer.from(bytes).toString("base64");
  const loadBefore = loadavg()[0];
  const baseline = [];
  const textLayers = [];
  const editor = [];
  for (let run = 0; run < runs; run++) {
    baseline.push(await baselineRun(browser, origin, base64));
    textLayers.push(await baselineRun(browser, origin, base64, "buildTextLayers"));
    editor.push(await editorRun(browser, origin, path, pageCount));
  }
  const base = median(baseline.map((r) => r.rendered));
  const basePainted = median(baseline.map((r) => r.painted));
  const layers = median(textLayers);
  const first = median(editor.map((r) => r.firstPage));
  const firstPainted = median(editor.map((r) => r.firstPainted));
  const hidden = median(editor.map((r) => r.overlayHidden));
  const heap = median(editor.map((r) => r.heap));
  const load = `load ${loadBefore.toFixed(1)} to ${loadavg()[0].toFixed(1)}`;
  console.log(
    `open bench: ${pageCount}-page text PDF (${(bytes.length / 1024).toFixed(0)} KiB), Chromium, median of ${runs}, ${load}`,
  );
  console.log(`  pdf.js alone, page 1 rendered:  ${base.toFixed(0)} ms`);
  console.log(`  editor, first page rendered:    ${first.toFixed(0)} ms  (x${(first / base).toFixed(2)})`);
  console.log(`  pdf.js alone, page 1 painted:   ${basePainted.toFixed(0)} ms`);
  console.log(
    `  editor, first page painted:     ${firstPainted.toFixed(0)} ms  (x${(firstPainted / basePainted).toFixed(2)} of pdf.js painted; goal 1.3)`,
  );
  console.log(`  editor, loading overlay hidden: ${hidden.toFixed(0)} ms  (x${(hidden / base).toFixed(2)})`);
  console.log(
    `  pdf.js alone, every text layer: ${layers.toFixed(0)} ms  (x${(layers / base).toFixed(2)}; overlay x${(hidden / layers).toFixed(2)} of it)`,
  );
  console.log(`  page JS heap after load:        ${(heap / 1024 / 1024).toFixed(1)} MiB`);
  console.log(
    `  overlay / pdf.js page 1: x${(hidden / base).toFixed(2)} (at most 6); overlay / every text layer: x${(hidden / layers).toFixed(2)} (goal 1.3)`,
  );
  await warmCase(browser, origin, path, base64, pageCount, runs);
  return { pageCount, hidden };
}

async function main() {
  const { values } = parseArgs({
    options: {
      runs: { type: "string", default: SMALL ? "1" : "5" },
      pages: { type: "string", default: SMALL ? "20" : "300,2000" },
    },
  });
  const runs = Number(values.runs);
  const sizes = values.pages.split(",").map(Number);
  stageWhenStale();
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-open-"));
  const server = await startStaticServer();
  const browser = await launchChromium();
  try {
    const results = [];
    for (const pageCount of sizes) results.push(await benchCase(browser, server.origin, scratch, pageCount, runs));
    if (results.length >= 2) {
      const [small, large] = [results[0], results.at(-1)];
      const slope = (large.hidden - small.hidden) / (large.pageCount - small.pageCount);
      console.log(
        `  overlay hidden grows by ${slope.toFixed(2)} ms per page (${small.pageCount} to ${large.pageCount} pages)`,
      );
    }
  } finally {
    await browser.close();
    await server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.message ?? error);
  process.exit(1);
});
