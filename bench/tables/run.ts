#!/usr/bin/env -S node --import tsx
// Table extraction against a bare pdf.js read of the same file in the same
// run: a 50-page PDF (written here with mutool, each page a ruled table of
// 30 rows in four columns) read by the bare pass as every page's operator
// list and text content, the least any extraction reads; the extractor
// reads the same and detects, combines and writes the CSV. The two
// alternate; medians of wall time. Goal: at most 1.3 times the bare read.
// Then a one-page table extracted on its own, goal under 1 s (median).
//
//   node --import tsx bench/tables/run.ts [--pages N] [--runs N]
//
// QUILLSPAN_BENCH_SMALL=1 runs on 10 pages, seven rounds (short rounds need more to settle),
// and prints the limits it misses without failing.
import { parseArgs } from "node:util";
import { loadavg } from "node:os";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { extractTablesWith, type PdfjsLike } from "../../packages/core/src/conversions/table-extract";
import { hline, pageContent, pdfWithPages, type Word } from "../../tests/fixtures/tables/ruled-tables.mjs";

const SMALL = process.env.QUILLSPAN_BENCH_SMALL === "1";
const RATIO_LIMIT = 1.3;
const ONE_PAGE_LIMIT_MS = 1000;
const ROWS = 30;
const COLUMN_X = [72, 192, 312, 432];
const DOCUMENT_OPTIONS = { verbosity: 0, isEvalSupported: false };

const { values } = parseArgs({ options: { pages: { type: "string" }, runs: { type: "string" } } });
const pages = Number(values.pages ?? (SMALL ? 10 : 50));
const runs = Number(values.runs ?? (SMALL ? 7 : 5));

function tablePage(pageNumber: number): string {
  const words: Word[] = [];
  const top = 740;
  ["Account", "Date", "Amount", "Balance"].forEach((text, c) => words.push({ text, x: COLUMN_X[c], y: top }));
  for (let r = 1; r < ROWS; r += 1) {
    const y = top - r * 20;
    const cells = [
      `ACC-${pageNumber}-${r}`,
      `2026-03-${String((r % 28) + 1).padStart(2, "0")}`,
      `${(r * 13.7 - 90).toFixed(2)}`,
      `${(r * 101.3).toFixed(2)}`,
    ];
    cells.forEach((text, c) => words.push({ text, x: COLUMN_X[c], y }));
  }
  return pageContent(words, [hline(60, 540, top + 14), hline(60, 540, top - 6), hline(60, 540, top - ROWS * 20 + 6)]);
}

const median = (list: number[]) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function bareRead(bytes: Uint8Array): Promise<number> {
  const started = performance.now();
  const document = await pdfjs.getDocument({ data: bytes.slice(), ...DOCUMENT_OPTIONS }).promise;
  try {
    for (let n = 1; n <= document.numPages; n += 1) {
      const page = await document.getPage(n);
      await page.getOperatorList();
      await page.getTextContent();
    }
  } finally {
    await document.destroy();
  }
  return performance.now() - started;
}

async function extraction(bytes: Uint8Array, expectedTables: number): Promise<number> {
  const started = performance.now();
  const result = await extractTablesWith(
    pdfjs as unknown as PdfjsLike,
    new Blob([bytes as BlobPart], { type: "application/pdf" }),
    { debugCell: false },
    DOCUMENT_OPTIONS,
  );
  const elapsed = performance.now() - started;
  if (result.tablesFound !== expectedTables)
    throw new Error(`found ${result.tablesFound} tables, expected ${expectedTables}`);
  const lines = result.csvData.split("\n").filter((line) => line.startsWith('"ACC-'));
  if (lines.length !== expectedTables * (ROWS - 1))
    throw new Error(`wrote ${lines.length} data rows, expected ${expectedTables * (ROWS - 1)}`);
  return elapsed;
}

const many = pdfWithPages(Array.from({ length: pages }, (_, index) => tablePage(index + 1)));
const one = pdfWithPages([tablePage(1)]);
// One warm-up of each, so neither pays for loading pdf.js's code.
await bareRead(many);
await extraction(many, pages);

const bare: number[] = [];
const extracted: number[] = [];
for (let round = 0; round < runs; round += 1) {
  bare.push(await bareRead(many));
  extracted.push(await extraction(many, pages));
}
const onePage: number[] = [];
for (let round = 0; round < Math.max(3, runs); round += 1) onePage.push(await extraction(one, 1));

const ratio = median(extracted) / median(bare);
console.log(`tables: ${pages} pages of ${ROWS}-row ruled tables, ${runs} rounds, load ${loadavg()[0].toFixed(2)}`);
console.log(`tables: bare pdf.js read (operator lists and text) median ${median(bare).toFixed(1)} ms`);
console.log(
  `tables: extraction median ${median(extracted).toFixed(1)} ms, ratio ${ratio.toFixed(3)} (limit ${RATIO_LIMIT})`,
);
console.log(`tables: one-page table median ${median(onePage).toFixed(1)} ms (limit ${ONE_PAGE_LIMIT_MS} ms)`);
const failures: string[] = [];
if (ratio > RATIO_LIMIT)
  failures.push(`extraction takes ${ratio.toFixed(3)} times the bare read, above ${RATIO_LIMIT}`);
if (median(onePage) >= ONE_PAGE_LIMIT_MS) {
  failures.push(`a one-page table takes ${median(onePage).toFixed(1)} ms, not under ${ONE_PAGE_LIMIT_MS} ms`);
}
// Ten short pages measure milliseconds that the machine's load moves by a
// third: the small run only shows that the bench still runs.
if (failures.length > 0 && SMALL) console.log(`tables: (small run, not judged: ${failures.join("; ")})`);
else for (const failure of failures) console.error(`tables: ${failure}`);
process.exit(failures.length > 0 && !SMALL ? 1 : 0);
