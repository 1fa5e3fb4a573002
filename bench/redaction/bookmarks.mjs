#!/usr/bin/env node
// Rectangle redaction of one box on page 1 of a PDF with many bookmarks
// (generated here), in Debian's Chromium: the editor page's own redaction
// worker, asked as the export asks it. Prints for each size the time of the
// request, the renderer processes' peak resident size (page and workers,
// sampled every 250 ms) and the page's longest pause between two 50 ms
// timer ticks while the worker runs; then the time per bookmark of the
// larger size over that of the smaller (about 1 when the work grows in
// step with the document).
//
//   node bench/redaction/bookmarks.mjs [--counts N,N...]
//
// Default 30,000 and 300,000 bookmarks; with QUILLSPAN_BENCH_SMALL=1 2,000
// and 20,000, once.
import { parseArgs } from "node:util";
import { rendererMemory } from "../../tests/page/open-helpers.mjs";
import { SMALL, runPageBench } from "../support.mjs";
import { bookmarksDocument } from "../../tests/fixtures/redaction/bookmarks-document.mjs";

const PDF_PATH = "/bench-bookmarks.pdf";
const SAMPLE_MS = 250;
const MIB = 1024 * 1024;
// The box over the page's one line of text.
const BOX_RECT = { startX: 60, startY: 72, w: 300, h: 30 };

const { values } = parseArgs({ options: { counts: { type: "string" } } });
const counts = (values.counts ?? (SMALL ? "2000,20000" : "30000,300000")).split(",").map(Number);

async function redactOnce(browser, origin, count) {
  const page = await browser.newPage();
  const session = await browser.newBrowserCDPSession();
  try {
    const bytes = Buffer.from(bookmarksDocument(count));
    await page.route(`${origin}${PDF_PATH}`, (route) => route.fulfill({ contentType: "application/pdf", body: bytes }));
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
    let peak = 0;
    let running = true;
    const sampling = (async () => {
      while (running) {
        peak = Math.max(
          peak,
          (await rendererMemory(session)).reduce((sum, size) => sum + size, 0),
        );
        await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
      }
    })();
    const outcome = await page.evaluate(
      async ({ path, rect }) => {
        const { redactRectangles } = await import("/js/export/redaction-boxes.js");
        const { getRedactionWorker } = await import("/js/render/engine-workers.js");
        const input = await (await fetch(path)).arrayBuffer();
        let last = performance.now();
        let longestPause = 0;
        const ticker = setInterval(() => {
          const now = performance.now();
          longestPause = Math.max(longestPause, now - last);
          last = now;
        }, 50);
        const started = performance.now();
        const output = await redactRectangles(
          getRedactionWorker,
          input,
          [{ pageNum: 1, pageHeight: 792, rects: [rect] }],
          { engineMode: "next", availability: { rectRedact: true } },
        );
        const ms = performance.now() - started;
        clearInterval(ticker);
        return { ms, longestPause, outputBytes: output.byteLength };
      },
      { path: PDF_PATH, rect: BOX_RECT },
    );
    running = false;
    await sampling;
    return { ...outcome, peak };
  } finally {
    await session.detach();
    await page.close();
  }
}

runPageBench("redaction-bookmarks", async ({ browser, origin }) => {
  const rows = [];
  for (const count of counts) {
    const { ms, longestPause, outputBytes, peak } = await redactOnce(browser, origin, count);
    rows.push({ count, ms });
    console.log(
      `${count} bookmarks: redaction ${(ms / 1000).toFixed(1)} s, renderer peak ${(peak / MIB).toFixed(0)} MiB, ` +
        `longest page pause ${longestPause.toFixed(0)} ms, output ${(outputBytes / MIB).toFixed(1)} MiB`,
    );
  }
  if (rows.length >= 2) {
    const [small, large] = [rows[0], rows.at(-1)];
    console.log(
      `time per bookmark, ${large.count} over ${small.count}: ${(large.ms / large.count / (small.ms / small.count)).toFixed(2)}`,
    );
  }
});
