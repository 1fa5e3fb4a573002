#!/usr/bin/env node
// The export of 10-, 100- and 500-page text PDFs with no edits, in Debian's
// Chromium against build/public/ served as the page tests serve it. Prints,
// as medians of several runs: the time of `generatePDF` (the whole pipeline:
// the rebuild in view order, the save, the choice of the opened file's
// bytes for an untouched document), the peak memory of the page during it
// (JS heap plus array-buffer backing stores, above the level before the
// export, sampled every 5 ms), and the time of `qpdf in out` on the same
// file as the base of the ratio. Then the case with drawn elements
// (elements-case.mjs): 50 text boxes and a 10 x 10 table of Chinese text.
// With QUILLSPAN_BENCH_SMALL=1 only the 10-page PDF, and one run.
//
//   node bench/export/run.mjs [--runs N] [--only elements]
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { SMALL, heapBytes, median, peakWhile, runPageBench } from "../support.mjs";
import { runElementsCase } from "./elements-case.mjs";

const PAGE_COUNTS = SMALL ? [10] : [10, 100, 500];
const LOAD_TIMEOUT_MS = 300_000;
const SAMPLE_MS = 5;
const MEBIBYTE = 1048576;

function qpdfMilliseconds(input, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("qpdf", [input, output]);
  if (result.status !== 0) throw new Error(`qpdf failed on ${input}: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function exportRun(browser, origin, path, pageCount) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const cdp = await page.context().newCDPSession(page);
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () => typeof window.generatePDF === "function" && Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons),
  );
  await page.setInputFiles("#file-input", [path]);
  await page.waitForFunction(
    (count) =>
      document.querySelectorAll("#pdf-container .page").length === count &&
      window.__marramPagesLoading === false &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none",
    pageCount,
    { timeout: LOAD_TIMEOUT_MS },
  );
  // The export takes its page order from the thumbnails.
  await page.waitForFunction((count) => window.previewItems?.length === count, pageCount, { timeout: LOAD_TIMEOUT_MS });
  await cdp.send("HeapProfiler.collectGarbage");
  const before = await heapBytes(cdp);
  const exported = page.evaluate(async () => {
    const start = performance.now();
    const { pdfBlob } = await window.generatePDF();
    const ms = performance.now() - start;
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await pdfBlob.arrayBuffer()));
    return { ms, sha: Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("") };
  });
  const peak = await peakWhile(cdp, exported, SAMPLE_MS);
  const result = await exported;
  await page.close();
  return { ...result, peak: peak - before };
}

runPageBench("export", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({
    options: { runs: { type: "string", default: SMALL ? "1" : "3" }, only: { type: "string" } },
  });
  const runs = Math.max(1, Number(values.runs));
  const untouched = values.only === "elements" ? [] : PAGE_COUNTS;
  console.log(`export benchmark, median of ${runs} runs (Chromium ${browser.version()})`);
  if (untouched.length > 0)
    console.log("untouched text PDFs\npages   file KB   export ms   qpdf ms   ratio   peak MB   output identical");
  for (const pageCount of untouched) {
    const bytes = await longDocument(pageCount);
    const input = join(scratch, `long-${pageCount}.pdf`);
    writeFileSync(input, bytes);
    const qpdf = median(
      Array.from({ length: runs }, (_, run) => qpdfMilliseconds(input, join(scratch, `q-${run}.pdf`))),
    );
    const results = [];
    for (let run = 0; run < runs; run++) results.push(await exportRun(browser, origin, input, pageCount));
    const ms = median(results.map((result) => result.ms));
    const peak = median(results.map((result) => result.peak)) / MEBIBYTE;
    const sha = createHash("sha256").update(bytes).digest("hex");
    const identical = results.every((result) => result.sha === sha);
    console.log(
      [
        String(pageCount).padStart(5),
        (bytes.length / 1024).toFixed(0).padStart(9),
        ms.toFixed(0).padStart(11),
        qpdf.toFixed(0).padStart(9),
        (ms / qpdf).toFixed(1).padStart(7),
        peak.toFixed(1).padStart(9),
        (identical ? "yes" : "no").padStart(18),
      ].join(" "),
    );
  }
  await runElementsCase({ browser, origin, scratch, runs });
});
