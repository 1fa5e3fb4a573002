#!/usr/bin/env node
// Split into single pages of a 200-page text PDF: the parts cut with
// pdf-lib and packed into the ZIP by the page's own split modules (what
// `executeSplit` does after the export), against `qpdf --split-pages` of
// the same file. Prints the medians of several runs and their ratio.
// With QUILLSPAN_BENCH_SMALL=1: 20 pages, one run.
//
//   node bench/pagetools/split.mjs [--runs N]
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { buildSplitParts, packSplitArchive } from "../../public/js/export/split/split-parts.js";
import { buildSplits } from "../../public/js/export/split/split-ranges.js";
import { SMALL, median } from "../support.mjs";

const require = createRequire(import.meta.url);
const PDFLib = require("pdf-lib-plus-encrypt");
const JSZip = require("jszip");
const PAGES = SMALL ? 20 : 200;
const LIMIT_RATIO = 10;

const milliseconds = (start) => Number(process.hrtime.bigint() - start) / 1e6;

function qpdfSplit(input, folder) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder);
  const start = process.hrtime.bigint();
  const result = spawnSync("qpdf", ["--split-pages", input, join(folder, "part-%d.pdf")]);
  const ms = milliseconds(start);
  if (result.status !== 0) throw new Error(`qpdf --split-pages failed: ${result.stderr}`);
  return { ms, files: readdirSync(folder).length };
}

async function ourSplit(bytes) {
  const start = process.hrtime.bigint();
  const source = await PDFLib.PDFDocument.load(bytes);
  const splits = buildSplits("single", source.getPageCount(), { pattern: "bench_p{{range}}" });
  const parts = await buildSplitParts(source, splits, { PDFLib, root: {} });
  const archive = await packSplitArchive(parts, JSZip);
  return { ms: milliseconds(start), files: parts.length, zipBytes: archive.size };
}

async function main() {
  const { values } = parseArgs({ options: { runs: { type: "string", default: SMALL ? "1" : "5" } } });
  const runs = Math.max(1, Number(values.runs));
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-split-"));
  try {
    const bytes = await longDocument(PAGES);
    const input = join(scratch, "long.pdf");
    writeFileSync(input, bytes);
    const qpdf = [];
    const ours = [];
    for (let run = 0; run < runs; run++) {
      qpdf.push(qpdfSplit(input, join(scratch, `qpdf-${run}`)));
      ours.push(await ourSplit(bytes));
    }
    const qpdfMs = median(qpdf.map((result) => result.ms));
    const ourMs = median(ours.map((result) => result.ms));
    if (ours[0].files !== PAGES || qpdf[0].files !== PAGES)
      throw new Error(`expected ${PAGES} parts, got ${ours[0].files} and ${qpdf[0].files}`);
    console.log(
      `split into single pages, ${PAGES}-page text PDF (${(bytes.length / 1024).toFixed(0)} KB), median of ${runs} runs`,
    );
    console.log(
      `  split + ZIP      ${ourMs.toFixed(0)} ms (${ours[0].files} parts, ZIP ${(ours[0].zipBytes / 1024).toFixed(0)} KB)`,
    );
    console.log(`  qpdf --split-pages ${qpdfMs.toFixed(0)} ms (${qpdf[0].files} files)`);
    const ratio = ourMs / qpdfMs;
    console.log(`  ratio ${ratio.toFixed(1)} (limit ${LIMIT_RATIO})`);
    if (!SMALL && ratio > LIMIT_RATIO) process.exitCode = 2;
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
