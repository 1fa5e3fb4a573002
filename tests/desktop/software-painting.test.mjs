// On a machine without a GPU render node, the window paints in software
// without GL: WebKit's GL compositing would run in Mesa's software
// rasteriser, whose threads keep several cores busy for as long as the
// loading overlay's spinner turns (over seven processors on an idle
// eight-core machine), starving the page's own work on a small one.
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { describe, test } from "node:test";
import { TICKS_PER_SECOND, ticksDuring, webProcesses } from "./support/process-cpu.mjs";
import { startProgram } from "./support/program.mjs";

const SAMPLE_MS = 3000;
// Software painting of the spinner takes a few percent; GL in software
// takes one to seven whole processors.
const MAX_SHARE_PERCENT = 60;

const sleep = (ms) =>
  new Promise((resolve) => {
    setTimeout(resolve, ms);
  });

function hasRenderNode() {
  try {
    return readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

describe("painting without a GPU", () => {
  test(
    "the loading overlay's turning spinner costs the web process little CPU, none of it in GL threads",
    { skip: hasRenderNode() && "this machine has a GPU render node" },
    async () => {
      const { driver, session } = await startProgram({ ready: "typeof window.showLoadingOverlay === 'function'" });
      try {
        await session.execute('window.showLoadingOverlay("Converting to JPG", "Preparing pages..."); return true;');
        assert.equal(
          await session.execute(`return getComputedStyle(document.querySelector(".loading-spinner")).animationName`),
          "spinner-turn",
        );
        await sleep(800);
        const pids = webProcesses();
        assert.ok(pids.length > 0, "no web process found under the test");
        const { used, seconds } = await ticksDuring(pids, () => sleep(SAMPLE_MS));
        const total = [...used.values()].reduce((sum, ticks) => sum + ticks, 0);
        const share = (100 * total) / TICKS_PER_SECOND / seconds;
        const threads = [...used].map(([name, ticks]) => `${name} ${ticks}`).join(", ");
        assert.ok(
          share < MAX_SHARE_PERCENT,
          `the web process used ${share.toFixed(0)} % of one processor (${threads})`,
        );
        assert.deepEqual(
          [...used.keys()].filter((name) => name.startsWith("llvmpipe")),
          [],
          threads,
        );
      } finally {
        await driver.stop();
      }
    },
  );
});
