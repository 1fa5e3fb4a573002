#!/usr/bin/env node
// One keystroke in the find bar on a 200-page text PDF (generated here, 30
// lines a page), in Debian's Chromium against build/public/ served as the
// page tests serve it. The query "card on file" is typed one key at a time
// from its third letter on (every prefix matches once or more on each of the
// 200 pages); each keystroke is timed from the field's input event to the
// next frame, so the search, the highlights of every match, the count and
// the style work of that frame are in. Prints the median and the slowest
// keystroke and the machine's load (the limit is 100 ms). With
// QUILLSPAN_BENCH_SMALL=1 a 20-page PDF, two rounds.
//
//   node bench/search/keystroke.mjs [--rounds N] [--pages N]
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { SMALL, median, openInEditor, runPageBench } from "../support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib-plus-encrypt");

const LIMIT_MS = 100;
const LINES_PER_PAGE = 30;
const QUERY = "card on file";
const FIRST_TIMED_LENGTH = 3;

async function textDocument(pageCount) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= pageCount; n++) {
    const page = doc.addPage([612, 792]);
    for (let row = 0; row < LINES_PER_PAGE; row++) {
      let line = `Line ${row + 1} of page ${n}: lorem ipsum dolor sit amet, consectetur adipiscing elit.`;
      if (row === 7) line = `Card on file ending in ${1000 + n}, checked on ${row} March.`;
      page.drawText(line, { x: 40, y: 750 - row * 22, size: 11, font });
    }
  }
  return doc.save({ useObjectStreams: false });
}

// In the page: types `query` into the find field one prefix at a time and
// answers the times (ms) of the prefixes from `from` letters on, and the
// final count label.
async function typeQuery([query, from]) {
  const input = document.getElementById("search-input");
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  input.value = "";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await frame();
  const times = [];
  for (let length = 1; length <= query.length; length++) {
    const start = performance.now();
    input.value = query.slice(0, length);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    await frame();
    if (length >= from) times.push(performance.now() - start);
  }
  return { times, label: document.getElementById("search-results-count").textContent };
}

runPageBench("search", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({
    options: {
      rounds: { type: "string", default: SMALL ? "2" : "5" },
      pages: { type: "string", default: SMALL ? "20" : "200" },
    },
  });
  const rounds = Number(values.rounds);
  const pageCount = Number(values.pages);
  const bytes = await textDocument(pageCount);
  const path = join(scratch, `text-${pageCount}.pdf`);
  writeFileSync(path, bytes);
  const page = await openInEditor(browser, origin, path, pageCount);
  await page.keyboard.press("Control+f");
  await page.waitForSelector("#search-input", { state: "visible" });
  // One untimed round first, so the timed ones start warm.
  await page.evaluate(typeQuery, [QUERY, FIRST_TIMED_LENGTH]);
  const times = [];
  let label = "";
  for (let round = 0; round < rounds; round++) {
    const result = await page.evaluate(typeQuery, [QUERY, FIRST_TIMED_LENGTH]);
    times.push(...result.times);
    label = result.label;
  }
  const middle = median(times);
  const slowest = Math.max(...times);
  console.log(
    `search keystroke bench: ${pageCount}-page text PDF (${(bytes.length / 1024).toFixed(0)} KiB), Chromium, ` +
      `${times.length} keystrokes, load ${loadavg()[0].toFixed(1)}`,
  );
  console.log(
    `  keystroke to next frame: median ${middle.toFixed(1)} ms, slowest ${slowest.toFixed(1)} ms (limit ${LIMIT_MS} ms)`,
  );
  console.log(`  last count "${label}" for "${QUERY}"`);
  console.log(`  ${middle <= LIMIT_MS ? "within" : "OVER"} the limit`);
});
