#!/usr/bin/env node
// Export Word's conversion of a 50-page text PDF in Debian's Chromium
// against build/public/: the page's pdf_to_docx module with the page's
// pdf.js and docx library, from the bytes to the .docx Blob, against a bare
// pdf.js read of the same file in the same page (text content, operator
// list and annotations of every page) and against `mutool convert -F docx`.
// Prints the medians of several runs and both ratios. With
// QUILLSPAN_BENCH_SMALL=1: 5 pages, one run, no limits enforced.
//
//   node bench/word/run.mjs [--runs N]
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { textPages } from "../../tests/fixtures/conversions/word-documents.mjs";
import { SMALL, median, runPageBench } from "../support.mjs";

const PAGES = SMALL ? 5 : 50;
const LIMIT_BARE_READ = 1.5;
const LIMIT_MUTOOL = 10;

function mutoolMs(input, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("mutool", ["convert", "-F", "docx", "-o", output, input]);
  if (result.status !== 0) throw new Error(`mutool convert failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// One bare read and one conversion in the page, timed there.
async function pageRun(page, bytes) {
  return page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const { createPdfJsDocumentOptions } = await import("/js/render/pdfjs-setup.js");
    const lib = window.pdfjsLib;
    const readStart = performance.now();
    const pdf = await lib.getDocument(createPdfJsDocumentOptions({ data: data.slice() })).promise;
    for (let n = 1; n <= pdf.numPages; n++) {
      const p = await pdf.getPage(n);
      await p.getTextContent();
      await p.getOperatorList();
      await p.getAnnotations();
      p.cleanup();
    }
    await pdf.destroy();
    const readMs = performance.now() - readStart;
    const { convertPdfDataToDocx } = await import("/js/pdf_to_docx.js");
    const convertStart = performance.now();
    const { docxBlob, extractedData } = await convertPdfDataToDocx(
      { pdfData: data },
      { pdfjs: lib, docx: window.docx, documentOptions: createPdfJsDocumentOptions() },
    );
    const convertMs = performance.now() - convertStart;
    return { readMs, convertMs, size: docxBlob.size, paragraphs: extractedData.paragraphs.length };
  }, bytes.toString("base64"));
}

runPageBench("word", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({ options: { runs: { type: "string", default: SMALL ? "1" : "3" } } });
  const runs = Math.max(1, Number(values.runs));
  const input = join(scratch, "text.pdf");
  writeFileSync(input, await textPages(PAGES));
  const bytes = readFileSync(input);
  const mutool = median(Array.from({ length: runs }, (_, run) => mutoolMs(input, join(scratch, `m${run}.docx`))));
  const page = await browser.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons) && Boolean(window.pdfjsLib),
  );
  await pageRun(page, bytes); // warm the module, the worker and the fonts
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await pageRun(page, bytes));
  if (results[0].paragraphs < PAGES) throw new Error(`only ${results[0].paragraphs} paragraphs for ${PAGES} pages`);
  const read = median(results.map((result) => result.readMs));
  const convert = median(results.map((result) => result.convertMs));
  console.log(`Export Word, ${PAGES}-page text PDF, median of ${runs} runs (Chromium ${browser.version()})`);
  console.log(
    `  conversion (bytes to .docx Blob)   ${convert.toFixed(0)} ms (${(results[0].size / 1024).toFixed(0)} KiB)`,
  );
  console.log(`  bare pdf.js read (text, ops, annots) ${read.toFixed(0)} ms`);
  console.log(`  mutool convert -F docx              ${mutool.toFixed(0)} ms`);
  const bareRatio = convert / read;
  const mutoolRatio = convert / mutool;
  console.log(`  ratio to the bare read ${bareRatio.toFixed(2)} (limit ${LIMIT_BARE_READ})`);
  console.log(`  ratio to mutool ${mutoolRatio.toFixed(1)} (limit ${LIMIT_MUTOOL})`);
  if (!SMALL && (bareRatio > LIMIT_BARE_READ || mutoolRatio > LIMIT_MUTOOL)) process.exitCode = 2;
});
