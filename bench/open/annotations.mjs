#!/usr/bin/env node
// Opening and downloading a PDF with many annotations and form fields
// (generated here) in the editor, in Debian's Chromium against build/public/
// served as the page tests serve it. Prints for each size the time from
// choosing the file to every page's text layer ready, the time from
// pressing Download (after typing into one field, so the export rebuilds
// the document) to the browser's download, and the page's longest
// pause between two 50 ms timer ticks during each; then the time per
// annotation of the larger size over that of the smaller (about 1 when the
// work grows in step with the document).
//
//   node bench/open/annotations.mjs [--sizes A/F,A/F...] [--pages N] [--profile FILE]
//
// Default 2,300 annotations with 300 fields, and 23,000 with 3,000, on 100
// pages; with QUILLSPAN_BENCH_SMALL=1 230/30 and 2,300/300 on 10 pages.
// --profile writes a CPU profile of the page over the larger size's open
// and Download.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { SMALL, runPageBench } from "../support.mjs";
import { annotationsDocument } from "../../tests/fixtures/export/annotations-document.mjs";

const LOAD_TIMEOUT_MS = 600_000;

const { values } = parseArgs({
  options: { sizes: { type: "string" }, pages: { type: "string" }, profile: { type: "string" } },
});
const pages = Number(values.pages ?? (SMALL ? 10 : 100));
const sizes = (values.sizes ?? (SMALL ? "230/30,2300/300" : "2300/300,23000/3000"))
  .split(",")
  .map((size) => size.split("/").map(Number));

// Installs a 50 ms ticker on the page that keeps the longest gap between ticks.
const startPauseWatch = (page) =>
  page.evaluate(() => {
    clearInterval(window.__benchTicker);
    window.__benchPause = 0;
    let last = performance.now();
    window.__benchTicker = setInterval(() => {
      const now = performance.now();
      window.__benchPause = Math.max(window.__benchPause, now - last);
      last = now;
    }, 50);
  });
const longestPause = (page) => page.evaluate(() => window.__benchPause);

async function openAndDownload(browser, origin, scratch, [annotations, fields], profile) {
  const path = join(scratch, `annotations-${annotations}.pdf`);
  writeFileSync(path, annotationsDocument({ pages, annotations, fields }));
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
    const cdp = profile ? await context.newCDPSession(page) : null;
    if (cdp) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 1000 });
      await cdp.send("Profiler.start");
    }
    await startPauseWatch(page);
    let started = Date.now();
    await page.setInputFiles("#file-input", path);
    await page.waitForFunction(
      (count) =>
        document.querySelectorAll('#pdf-container .page .textLayer[data-ready="true"]').length === count &&
        !window.__marramPagesLoading,
      pages,
      { timeout: LOAD_TIMEOUT_MS, polling: 250 },
    );
    const openMs = Date.now() - started;
    const openPause = await longestPause(page);
    // A value typed into a field: the export then rebuilds the document.
    await page.locator("#pdf-container .annotationLayer input").first().fill("typed");
    await startPauseWatch(page);
    started = Date.now();
    const [download] = await Promise.all([
      page.waitForEvent("download", { timeout: LOAD_TIMEOUT_MS }),
      page.click("#save-btn"),
    ]);
    await download.path();
    const downloadMs = Date.now() - started;
    const downloadPause = await longestPause(page);
    if (cdp) {
      const { profile: cpuProfile } = await cdp.send("Profiler.stop");
      writeFileSync(profile, JSON.stringify(cpuProfile));
    }
    return { openMs, openPause, downloadMs, downloadPause };
  } finally {
    await context.close();
  }
}

runPageBench("open-annotations", async ({ browser, origin, scratch }) => {
  const rows = [];
  for (const [index, size] of sizes.entries()) {
    const profile = index === sizes.length - 1 ? values.profile : undefined;
    const row = await openAndDownload(browser, origin, scratch, size, profile);
    rows.push({ annotations: size[0], ...row });
    console.log(
      `${size[0]} annotations (${size[1]} fields) on ${pages} pages: open ${(row.openMs / 1000).toFixed(1)} s ` +
        `(longest pause ${row.openPause.toFixed(0)} ms), Download ${(row.downloadMs / 1000).toFixed(1)} s ` +
        `(longest pause ${row.downloadPause.toFixed(0)} ms)`,
    );
  }
  if (rows.length >= 2) {
    const [small, large] = [rows[0], rows.at(-1)];
    const ratio = (key) => (large[key] / large.annotations / (small[key] / small.annotations)).toFixed(2);
    console.log(
      `time per annotation, ${large.annotations} over ${small.annotations}: open ${ratio("openMs")}, Download ${ratio("downloadMs")}`,
    );
  }
});
