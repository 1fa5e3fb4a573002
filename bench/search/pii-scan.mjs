#!/usr/bin/env node
// The personal-data scan against a bare pdf.js text pass, on a 200-page
// text PDF (generated here, each page with an e-mail address, a phone
// number and a card number among its lines), in Debian's Chromium against
// build/public/ served as the page tests serve it. Both run in the editor
// on the open document, alternating, in the same run: the bare pass asks
// every page for its text content; the scan does the same and then builds
// its model over the text layers and runs every fixed category. Prints both
// medians and the ratio (the limit is 1.2). With QUILLSPAN_BENCH_SMALL=1 a
// 20-page PDF, three runs.
//
//   node bench/search/pii-scan.mjs [--runs N] [--pages N]
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { SMALL, median, openInEditor, runPageBench } from "../support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib-plus-encrypt");

const RATIO_LIMIT = 1.2;
const LINES_PER_PAGE = 30;

async function textDocument(pageCount) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= pageCount; n++) {
    const page = doc.addPage([612, 792]);
    for (let row = 0; row < LINES_PER_PAGE; row++) {
      let line = `Line ${row + 1} of page ${n}: lorem ipsum dolor sit amet, consectetur adipiscing elit.`;
      if (row === 3) line = `Contact person${n}@example.com or call (555) 010-${String(1000 + n).slice(-4)} today.`;
      if (row === 7) line = `Card on file 4111 1111 1111 1111, account ending in ${1000 + n}.`;
      page.drawText(line, { x: 40, y: 750 - row * 22, size: 11, font });
    }
  }
  return doc.save({ useObjectStreams: false });
}

// In the page: one bare text pass or one scan over the open document, in ms.
async function timedPass(kind) {
  const pdf = window.currentPdf;
  const start = performance.now();
  if (kind === "bare") {
    for (let n = 1; n <= pdf.numPages; n++) await (await pdf.getPage(n)).getTextContent();
    return { ms: performance.now() - start, found: 0 };
  }
  const { readDocumentTextModel } = await import("/js/pii/document-text.js");
  const { buildPiiScanTextModel } = await import("/js/pii/scan-model.js");
  const { collectPiiResults } = await import("/js/pii/scan.js");
  const { DETERMINISTIC_PII_CATEGORIES } = await import("/js/pii/categories.js");
  const documentText = await readDocumentTextModel(pdf);
  const models = buildPiiScanTextModel(documentText, { annotationsOf: () => [] });
  const { results } = collectPiiResults({ documentText, models }, Object.keys(DETERMINISTIC_PII_CATEGORIES));
  return { ms: performance.now() - start, found: results.length };
}

runPageBench("pii", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({
    options: {
      runs: { type: "string", default: SMALL ? "3" : "7" },
      pages: { type: "string", default: SMALL ? "20" : "200" },
    },
  });
  const runs = Number(values.runs);
  const pageCount = Number(values.pages);
  const bytes = await textDocument(pageCount);
  const path = join(scratch, `text-${pageCount}.pdf`);
  writeFileSync(path, bytes);
  const page = await openInEditor(browser, origin, path, pageCount);
  // One of each first, so both start warm.
  await page.evaluate(timedPass, "bare");
  await page.evaluate(timedPass, "scan");
  const bare = [];
  const scan = [];
  let found = 0;
  for (let run = 0; run < runs; run++) {
    bare.push((await page.evaluate(timedPass, "bare")).ms);
    const result = await page.evaluate(timedPass, "scan");
    scan.push(result.ms);
    found = result.found;
  }
  const [bareMs, scanMs] = [median(bare), median(scan)];
  const ratio = scanMs / bareMs;
  console.log(
    `pii scan bench: ${pageCount}-page text PDF (${(bytes.length / 1024).toFixed(0)} KiB), Chromium, median of ${runs}, load ${loadavg()[0].toFixed(1)}`,
  );
  console.log(`  bare pdf.js text pass:  ${bareMs.toFixed(0)} ms`);
  console.log(
    `  personal-data scan:     ${scanMs.toFixed(0)} ms  (x${ratio.toFixed(2)}, limit x${RATIO_LIMIT}; ${found} matches)`,
  );
  console.log(`  ${ratio <= RATIO_LIMIT ? "within" : "OVER"} the limit`);
});
