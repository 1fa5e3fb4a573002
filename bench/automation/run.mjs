#!/usr/bin/env node
// Batch generation of 1,000 rows of a one-page template merged into one
// PDF, in Debian's Chromium against build/public/ served as the page tests
// serve it. Prints the run's time without its pause of 10 ms per row (the
// pauses are timed in the same page and taken off), the runtime's own
// floor measured in the same page (1,000 bare `generatePDF` calls plus one
// pdf-lib load and save of the merged result; half the exports timed
// before the run and half after it), their ratio against the
// limit of 1.3, the page's peak memory during the run (JS heap plus
// array-buffer backing stores, above the level before it) against three
// times the output plus 200 MB, and beside them the time of
// `qpdf --empty --pages` over the same rows' files (made by a separate
// run). With QUILLSPAN_BENCH_SMALL=1: 40 rows.
//
//   node bench/automation/run.mjs [--rows N]
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import JSZip from "jszip";
import { LETTER, textDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { SMALL, heapBytes, peakWhile, runPageBench } from "../support.mjs";

const TIME_LIMIT_RATIO = 1.3;
const MEMORY_SHARE = 3;
const MEMORY_ALLOWANCE = 200 * 1048576;
const MEBIBYTE = 1048576;
const SAMPLE_MS = 20;
const RUN_TIMEOUT_MS = 1_800_000;

async function openTemplate(browser, origin, path) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 }, acceptDownloads: true });
  page.setDefaultTimeout(RUN_TIMEOUT_MS);
  page.on("crash", () => console.error("The page crashed"));
  page.on("pageerror", (error) => console.error("Page error:", error.message));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () =>
      typeof window.__QUILLSPAN_TEST__?.generateBatchPDFs === "function" &&
      Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons),
  );
  await page.setInputFiles("#file-input", [path]);
  await page.waitForFunction(
    () =>
      document.querySelectorAll("#pdf-container .page").length === 1 &&
      window.previewItems?.length === 1 &&
      window.__marramPagesLoading === false,
  );
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.locator(".annotation-text.editing").waitFor();
  await page.keyboard.type("Row {{n}} of the batch");
  const id = await page.locator(".annotation-text.editing").evaluate((node) => node.dataset.elementId);
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 400);
  return { page, id };
}

async function setRows(page, id, rows, mode) {
  await page.evaluate(
    ({ elementId, count, chosen }) => {
      const lines = ["n", ...Array.from({ length: count }, (_, index) => String(index + 1))];
      window.automationWorkflow = [
        { id: "step_vars", type: "add-variables", config: { csvData: lines.join("\n") }, elementIds: [] },
        { id: "step_text", type: "add-text", config: {}, elementIds: [elementId] },
      ];
      window.automationCSVData = {
        headers: ["n"],
        rows: lines.slice(1).map((n) => Object.assign(Object.create(null), { n })),
      };
      document.getElementById("filename-template").value = "row_{{n}}.pdf";
      document.querySelector(`input[name="output-mode"][value="${chosen}"]`).checked = true;
    },
    { elementId: id, count: rows, chosen: mode },
  );
}

// The pauses a run makes (one 10 ms timer per row), timed in the page.
function pauseMilliseconds(page, rows) {
  return page.evaluate(async (count) => {
    const start = performance.now();
    for (let index = 0; index < count; index += 1) await new Promise((resolve) => setTimeout(resolve, 10));
    return performance.now() - start;
  }, rows);
}

async function mergedRun(page, cdp, scratch) {
  await cdp.send("HeapProfiler.collectGarbage");
  const before = await heapBytes(cdp);
  const download = page.waitForEvent("download", { timeout: RUN_TIMEOUT_MS });
  const run = page.evaluate(async () => {
    const start = performance.now();
    const ok = await window.__QUILLSPAN_TEST__.generateBatchPDFs();
    return { ok, ms: performance.now() - start };
  });
  const peak = await peakWhile(cdp, run, SAMPLE_MS);
  const result = await run;
  if (!result.ok) throw new Error("The merged run failed");
  const path = join(scratch, "combined_output.pdf");
  await (await download).saveAs(path);
  return { ...result, peak: peak - before, path };
}

// The floor: the bare exports the run needs, and one load and save of its output.
function exportMilliseconds(page, rows) {
  return page.evaluate(async (count) => {
    const start = performance.now();
    for (let index = 0; index < count; index += 1)
      await window.generatePDF({ skipPassword: true, compression: "none" });
    return performance.now() - start;
  }, rows);
}

function loadSaveMilliseconds(page, mergedBytes) {
  return page.evaluate(
    async (bytes) => {
      const start = performance.now();
      const merged = await window.PDFLib.PDFDocument.load(new Uint8Array(bytes));
      await merged.save();
      return performance.now() - start;
    },
    [...mergedBytes],
  );
}

async function rowFiles(page, scratch) {
  const download = page.waitForEvent("download", { timeout: RUN_TIMEOUT_MS });
  download.catch(() => {});
  if (!(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())))
    throw new Error("The separate run failed");
  const zipPath = join(scratch, "rows.zip");
  await (await download).saveAs(zipPath);
  const zip = await JSZip.loadAsync(readFileSync(zipPath));
  const paths = [];
  for (const entry of Object.values(zip.files)) {
    const path = join(scratch, entry.name);
    writeFileSync(path, await entry.async("nodebuffer"));
    paths.push(path);
  }
  return paths;
}

function qpdfPagesMilliseconds(paths, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("qpdf", ["--empty", "--pages", ...paths, "--", output]);
  if (result.status !== 0) throw new Error(`qpdf failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function pageCount(path) {
  const out = spawnSync("qpdf", ["--show-npages", path], { encoding: "utf8" });
  return Number(out.stdout.trim());
}

runPageBench("automation", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({ options: { rows: { type: "string", default: SMALL ? "40" : "1000" } } });
  const rows = Math.max(1, Number(values.rows));
  const template = join(scratch, "template.pdf");
  writeFileSync(template, await textDocument("Template", [LETTER]));
  console.log(`automation benchmark: ${rows} rows of a one-page template merged (Chromium ${browser.version()})`);
  const { page, id } = await openTemplate(browser, origin, template);
  const cdp = await page.context().newCDPSession(page);
  await setRows(page, id, rows, "combined");
  const pauses = await pauseMilliseconds(page, rows);
  // Half the floor's exports before the run and half after it, so a machine
  // whose load drifts during the bench weighs on both sides alike; the
  // load and save takes the run's output, so it is timed after the run.
  const floor = { exports: await exportMilliseconds(page, Math.ceil(rows / 2)) };
  const merged = await mergedRun(page, cdp, scratch);
  const outputBytes = readFileSync(merged.path);
  const pages = pageCount(merged.path);
  if (pages !== rows) throw new Error(`The merged output has ${pages} pages, not ${rows}`);
  floor.exports += await exportMilliseconds(page, Math.floor(rows / 2));
  floor.loadSave = await loadSaveMilliseconds(page, outputBytes);
  const runMs = merged.ms - pauses;
  const floorMs = floor.exports + floor.loadSave;
  const ratio = runMs / floorMs;
  const memoryLimit = MEMORY_SHARE * outputBytes.length + MEMORY_ALLOWANCE;
  console.log("rows   run ms (pauses off)   pauses ms   floor ms (exports + load/save)   ratio   limit");
  console.log(
    [
      String(rows).padStart(4),
      runMs.toFixed(0).padStart(21),
      pauses.toFixed(0).padStart(11),
      `${floorMs.toFixed(0)} (${floor.exports.toFixed(0)} + ${floor.loadSave.toFixed(0)})`.padStart(32),
      ratio.toFixed(2).padStart(7),
      TIME_LIMIT_RATIO.toFixed(1).padStart(7),
    ].join(" "),
  );
  console.log(
    `peak memory ${(merged.peak / MEBIBYTE).toFixed(1)} MB, limit ${(memoryLimit / MEBIBYTE).toFixed(1)} MB ` +
      `(3 x output ${(outputBytes.length / MEBIBYTE).toFixed(2)} MB + 200 MB)`,
  );
  // The rows' own files for qpdf, from a separate run in a fresh page.
  await page.close();
  const separate = await openTemplate(browser, origin, template);
  await setRows(separate.page, separate.id, rows, "separate");
  const files = await rowFiles(separate.page, scratch);
  await separate.page.close();
  const qpdf = qpdfPagesMilliseconds(files, join(scratch, "qpdf-merged.pdf"));
  console.log(`qpdf --empty --pages over the ${files.length} row files: ${qpdf.toFixed(0)} ms`);
  const failures = [];
  if (ratio > TIME_LIMIT_RATIO)
    failures.push(`the run takes ${ratio.toFixed(2)} x the floor, above ${TIME_LIMIT_RATIO}`);
  if (merged.peak > memoryLimit) failures.push("the peak memory is above its limit");
  if (failures.length > 0 && !SMALL) throw new Error(failures.join("; "));
  if (failures.length > 0) console.log(`(small run, not judged: ${failures.join("; ")})`);
});
