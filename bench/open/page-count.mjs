#!/usr/bin/env node
// Opening a file with far more pages than the editor builds boxes for (a
// 50,000-page PDF generated here), in Debian's Chromium against
// build/public/ served as the page tests serve it. Prints, as medians of
// several runs, the time from choosing the file to the user's answer: the
// refusal that names the page count, with the loading overlay hidden and
// the editor free again (or, should the file be opened, the page boxes
// built and the overlay hidden). The goal is well under 10 s. With
// QUILLSPAN_BENCH_SMALL=1 the same file, once.
//
//   node bench/open/page-count.mjs [--runs N] [--pages N]
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { manyPagesDocument } from "../../tests/fixtures/documents/many-pages.mjs";
import { SMALL, median, runPageBench } from "../support.mjs";

const VIEWPORT = { width: 1200, height: 800 };
const OUTCOME_TIMEOUT_MS = 600_000;
const WORKER_START_MS = 1000;

// Marks, in page time, the file input's change and the end of the open:
// an alert (the refusal), or the overlay hidden after it was shown.
function installProbes() {
  const marks = { alerts: [] };
  window.__openMarks = marks;
  window.alert = (text) => {
    marks.alerts.push(String(text));
    marks.answered ??= performance.now();
  };
  document.getElementById("file-input").addEventListener(
    "change",
    () => {
      marks.chosen = performance.now();
    },
    { capture: true },
  );
  const overlay = document.getElementById("loading-overlay");
  new MutationObserver(() => {
    if (overlay.style.display === "block") marks.shown = true;
    if (marks.shown && overlay.style.display === "none" && marks.hidden === undefined) marks.hidden = performance.now();
  }).observe(overlay, { attributes: true, attributeFilter: ["style"] });
}

async function editorRun(browser, origin, path) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(
      () =>
        Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons) &&
        typeof window.__QUILLSPAN_TEST__?.loadPdf === "function",
    );
    await page.evaluate(() => window.__QUILLSPAN_TEST__.ensurePdfJsWorkerWarm());
    await page.waitForTimeout(WORKER_START_MS);
    await page.evaluate(installProbes);
    await page.setInputFiles("#file-input", path);
    await page.waitForFunction(() => window.__openMarks.hidden !== undefined && !window.__marramPagesLoading, null, {
      timeout: OUTCOME_TIMEOUT_MS,
      polling: 100,
    });
    const marks = await page.evaluate(() => window.__openMarks);
    const pages = await page.locator("#pdf-container .page").count();
    return { elapsed: Math.max(marks.hidden, marks.answered ?? 0) - marks.chosen, alerts: marks.alerts, pages };
  } finally {
    await page.close();
  }
}

runPageBench("page-count", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({
    options: {
      runs: { type: "string", default: SMALL ? "1" : "3" },
      pages: { type: "string", default: "50000" },
    },
  });
  const pageCount = Number(values.pages);
  const bytes = manyPagesDocument(pageCount);
  const path = join(scratch, `pages-${pageCount}.pdf`);
  writeFileSync(path, bytes);
  const loadBefore = loadavg()[0];
  const results = [];
  for (let run = 0; run < Number(values.runs); run++) results.push(await editorRun(browser, origin, path));
  const last = results.at(-1);
  const outcome = last.alerts.length > 0 ? `refused: "${last.alerts[0]}"` : `opened with ${last.pages} page boxes`;
  if (last.alerts.length === 0 && last.pages !== pageCount)
    throw new Error(`neither refused nor opened: ${last.pages} page boxes`);
  console.log(
    `page-count bench: ${pageCount}-page PDF (${(bytes.length / 1024).toFixed(0)} KiB), Chromium, ` +
      `median of ${results.length}, load ${loadBefore.toFixed(1)} to ${loadavg()[0].toFixed(1)}`,
  );
  console.log(`  file chosen to the user's answer: ${median(results.map((r) => r.elapsed)).toFixed(0)} ms, ${outcome}`);
});
