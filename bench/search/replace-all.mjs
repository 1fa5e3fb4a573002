#!/usr/bin/env node
// Replace All over a many-page document: a 117-page text PDF (generated
// here, 40 lines of many spans a page) whose word "Quillwort" stands once
// on most pages and twice on a few (120 matches), in Debian's Chromium against build/public/ served as the
// page tests serve it. The find bar searches the word, Replace All replaces
// it, and the bench prints the time from the click until the bar is cleared,
// the longest main-thread pause meanwhile (the largest gap between two
// ticks of a 10 ms timer) and the text boxes made, with the same figures
// for a one-page document in the same run as the baseline. With
// QUILLSPAN_BENCH_SMALL=1 a 12-page PDF. --profile FILE writes a CPU
// profile of the many-page Replace All and prints its heaviest functions.
//
//   node bench/search/replace-all.mjs [--pages N] [--profile FILE]
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { SMALL, openInEditor, runPageBench } from "../support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib-plus-encrypt");

const WORD = "Quillwort";
const LINES_PER_PAGE = 40;
const PIECE_WORDS = 3;

// A thesis-like page: 40 lines, each drawn in pieces of a few words (one
// text-layer span each, as typeset text gives many). The word stands on the
// 4th line of every page but every 39th, and again on the 20th line of every
// 19th page: 120 matches on 117 pages.
async function wordDocument(pageCount) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  let matches = 0;
  for (let n = 1; n <= pageCount; n++) {
    const page = doc.addPage([612, 792]);
    for (let row = 0; row < LINES_PER_PAGE; row++) {
      let words = `Line ${row + 1} of page ${n} lorem ipsum dolor sit amet consectetur adipiscing elit sed do`.split(
        " ",
      );
      const first = row === 3 && (pageCount === 1 || n % 39 !== 0);
      const second = row === 19 && n % 19 === 0;
      if (first || second) {
        words = `The ${WORD} of page ${n} grows in shallow water on line ${row + 1} of this page`.split(" ");
        matches += 1;
      }
      let x = 40;
      for (let at = 0; at < words.length; at += PIECE_WORDS) {
        const piece = `${words.slice(at, at + PIECE_WORDS).join(" ")} `;
        page.drawText(piece, { x, y: 750 - row * 17, size: 10, font });
        x += font.widthOfTextAtSize(piece, 10);
      }
    }
  }
  return { bytes: await doc.save({ useObjectStreams: false }), matches };
}

// In the page: searches `word`, presses Replace All and waits until the bar
// is cleared; answers the time, the longest gap of a 10 ms timer meanwhile,
// the count before, the text boxes made and the spans marked edited.
async function replaceAll([word, replacement]) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const input = document.getElementById("search-input");
  input.value = word;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await frame();
  const found = window.searchResults?.length ?? 0;
  if (!document.getElementById("replace-bar")?.offsetParent) document.getElementById("toggle-replace").click();
  document.getElementById("replace-input").value = replacement;
  const boxesBefore = document.querySelectorAll("#pdf-container .annotation-text").length;
  let last = performance.now();
  let longest = 0;
  const ticker = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
  const start = performance.now();
  document.getElementById("replace-all").click();
  await new Promise((resolve) => {
    const check = () => (input.value === "" ? resolve() : setTimeout(check, 5));
    check();
  });
  const elapsed = performance.now() - start;
  clearInterval(ticker);
  longest = Math.max(longest, performance.now() - last);
  return {
    found,
    elapsed,
    longest,
    boxes: document.querySelectorAll("#pdf-container .annotation-text").length - boxesBefore,
    edited: document.querySelectorAll('#pdf-container .textLayer [data-edited="true"]').length,
  };
}

async function measure(browser, origin, scratch, pageCount, profile) {
  const { bytes, matches } = await wordDocument(pageCount);
  const path = join(scratch, `words-${pageCount}.pdf`);
  writeFileSync(path, bytes);
  const page = await openInEditor(browser, origin, path, pageCount);
  try {
    await page.keyboard.press("Control+f");
    await page.waitForSelector("#search-input", { state: "visible" });
    let cdp = null;
    if (profile) {
      cdp = await page.context().newCDPSession(page);
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
      await cdp.send("Profiler.start");
    }
    const result = await page.evaluate(replaceAll, [WORD, "Waterwort"]);
    if (cdp) {
      const { profile: cpu } = await cdp.send("Profiler.stop");
      writeFileSync(profile, JSON.stringify(cpu));
      printHeaviest(cpu);
    }
    if (result.found !== matches) throw new Error(`found ${result.found} matches, expected ${matches}`);
    if (result.edited < matches - pageCount / 40) throw new Error(`only ${result.edited} spans edited`);
    return { ...result, pageCount };
  } finally {
    await page.close();
  }
}

// Prints the functions with the most self time in a CPU profile.
function printHeaviest(cpu) {
  const self = new Map();
  const gaps = cpu.timeDeltas;
  const byId = new Map(cpu.nodes.map((node) => [node.id, node]));
  cpu.samples.forEach((id, index) => {
    const { functionName, url, lineNumber } = byId.get(id).callFrame;
    const key = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (gaps[index] ?? 0) / 1000);
  });
  const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 25);
  for (const [key, ms] of top) console.log(`    ${ms.toFixed(0).padStart(7)} ms  ${key}`);
}

function line(label, result) {
  console.log(
    `  ${label}: ${result.found} matches on ${result.pageCount} pages, done in ${result.elapsed.toFixed(0)} ms, ` +
      `longest pause ${result.longest.toFixed(0)} ms, ${result.boxes} text boxes`,
  );
}

runPageBench("replace-all", async ({ browser, origin, scratch }) => {
  const { values } = parseArgs({
    options: {
      pages: { type: "string", default: SMALL ? "12" : "117" },
      profile: { type: "string" },
    },
  });
  const pageCount = Number(values.pages);
  const one = await measure(browser, origin, scratch, 1, null);
  const many = await measure(browser, origin, scratch, pageCount, values.profile);
  console.log(`replace-all bench: Chromium, load ${loadavg()[0].toFixed(1)}`);
  line("one page (baseline)", one);
  line(`${pageCount} pages`, many);
  console.log(
    `  per match: ${(many.elapsed / many.found).toFixed(1)} ms against ${(one.elapsed / one.found).toFixed(1)} ms on one page`,
  );
});
