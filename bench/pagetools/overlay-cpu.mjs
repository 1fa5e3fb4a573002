#!/usr/bin/env node
// What the loading overlay costs while it is only shown, in the real desktop
// program (WebKitGTK): the CPU time the web process and its threads use over
// a few seconds with the overlay shown and its spinner turning, against the
// same with the spinner held still and with no overlay, once a 20-page text
// PDF is open. CPU time is less sensitive to the machine's load than a
// wall-clock timing, so a change to the overlay's drawing shows even on a
// busy machine. Prints each case's median share of one processor, the
// threads that used most, and the load average. Run under a display, e.g.
// `xvfb-run -a node bench/pagetools/overlay-cpu.mjs`.
// With QUILLSPAN_BENCH_SMALL=1: 5 pages, one round.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { TICKS_PER_SECOND, ticksDuring, webProcesses } from "../../tests/desktop/support/process-cpu.mjs";
import { openFile } from "../../tests/desktop/support/open-file.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = SMALL ? 5 : 20;
const ROUNDS = SMALL ? 1 : 5;
const SAMPLE_MS = 3000;
const SHOWN_MS = 800;

const binary = process.env.QUILLSPAN_BINARY ?? new URL("../../build/cmake/bin/quillspan", import.meta.url).pathname;
if (!existsSync(binary)) {
  console.error(`overlay-cpu: ${binary} is missing; build it (cmake --build build/cmake)`);
  process.exit(1);
}
process.env.QUILLSPAN_BINARY = binary;

// Each case: whether the overlay is shown, and whether its spinner turns.
const CASES = [
  { name: "no overlay", shown: false, turning: false },
  { name: "overlay, spinner still", shown: true, turning: false },
  { name: "overlay, spinner turning", shown: true, turning: true },
];

const SET_CASE = `
  const [shown, turning] = arguments;
  document.querySelector(".loading-spinner").style.animationPlayState = turning ? "" : "paused";
  if (shown) window.showLoadingOverlay("Converting to JPG", "Preparing pages...");
  else window.hideLoadingOverlay();
  return true;`;

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-overlay-cpu-"));
  const { driver, session } = await startProgram({ ready: "typeof window.showLoadingOverlay === 'function'" });
  try {
    const input = join(scratch, "long.pdf");
    writeFileSync(input, await longDocument(PAGES));
    await openFile(session, input, { pages: PAGES, also: "window.__marramPagesLoading === false", timeoutMs: 60000 });
    await new Promise((resolve) => setTimeout(resolve, SMALL ? 1000 : 5000));
    const pids = webProcesses();
    if (pids.length === 0) throw new Error("no web process found under this one");
    const loadBefore = loadavg()[0];
    const shares = new Map(CASES.map((item) => [item.name, []]));
    const threads = new Map(CASES.map((item) => [item.name, new Map()]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const item of CASES) {
        await session.execute(SET_CASE, [item.shown, item.turning]);
        await new Promise((resolve) => setTimeout(resolve, SHOWN_MS));
        const { used: byThread, seconds } = await ticksDuring(
          pids,
          () => new Promise((resolve) => setTimeout(resolve, SAMPLE_MS)),
        );
        let total = 0;
        for (const [name, used] of byThread) {
          total += used;
          threads.get(item.name).set(name, (threads.get(item.name).get(name) ?? 0) + used);
        }
        shares.get(item.name).push((100 * total) / TICKS_PER_SECOND / seconds);
      }
    }
    await session.execute(SET_CASE, [false, true]);
    const loadAfter = loadavg()[0];
    console.log(
      `Loading overlay in the desktop program, ${PAGES}-page PDF open, web process CPU over ${SAMPLE_MS / 1000} s, median of ${ROUNDS}`,
    );
    for (const item of CASES) {
      const top = [...threads.get(item.name)]
        .filter(([, used]) => used > 0)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 4);
      console.log(
        `  ${item.name.padEnd(26)} ${median(shares.get(item.name)).toFixed(0).padStart(4)} % of one processor` +
          (top.length ? `  (most: ${top.map(([name, used]) => `${name} ${used}`).join(", ")} ticks)` : ""),
      );
    }
    console.log(
      `  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`,
    );
  } finally {
    await driver.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
