#!/usr/bin/env node
// Cold start of the desktop program against the floor: from the process's
// start (its start time in /proc) to its page's load event (the page's own
// clock), for the editor and for bench/floor's bare WebKitGTK window, both
// started by WebKitWebDriver with a fresh data store each run. The runs
// alternate between the two so that both see the same machine load. Prints
// both medians of five and "cold start ratio: X" (editor over floor). Run
// under a display, e.g. `xvfb-run -a node bench/desktop-cold-start.mjs`.
// With QUILLSPAN_BENCH_SMALL=1 one run of each.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { DesktopDriver } from "../tests/desktop/support/webdriver.mjs";
import { median } from "./support.mjs";

const RUNS = process.env.QUILLSPAN_BENCH_SMALL === "1" ? 1 : 5;
const built = (name) => new URL(`../build/cmake/bin/${name}`, import.meta.url).pathname;
const binary = process.env.QUILLSPAN_BINARY ?? built("quillspan");
const floorBinary = process.env.QUILLSPAN_FLOOR_BINARY ?? built("bare_window");
for (const path of [binary, floorBinary]) {
  if (!existsSync(path)) {
    console.error(`desktop-cold-start: ${path} is missing; build it (cmake --build build/cmake)`);
    process.exit(1);
  }
}

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// Start of the newest process running `path`, in milliseconds since the epoch:
// /proc gives it in clock ticks since boot, turned into wall-clock time
// through the current uptime (exact to a clock tick, 10 ms).
function processStartEpochMs(path) {
  const pid = execFileSync("pgrep", ["-n", "-f", `^${path}`], { encoding: "utf8" }).trim();
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptimeSeconds = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const nowEpoch = Date.now();
  return nowEpoch - (uptimeSeconds - startTicks / ticksPerSecond) * 1000;
}

// Milliseconds from the start of `path` to its page's load event.
async function once(path) {
  const driver = await DesktopDriver.start({ binary: path });
  try {
    const session = await driver.newSession();
    const started = processStartEpochMs(path);
    await session.waitFor("return performance.timing.loadEventEnd > 0");
    const loaded = await session.execute("return performance.timing.loadEventStart");
    await session.close();
    return loaded - started;
  } finally {
    await driver.stop();
  }
}

const program = [];
const floor = [];
for (let i = 0; i < RUNS; i++) {
  floor.push(await once(floorBinary));
  program.push(await once(binary));
}
const listed = (times) => times.map((t) => t.toFixed(0)).join(", ");
const programMedian = median(program);
const floorMedian = median(floor);
console.log(`desktop cold start to page load event: median ${programMedian.toFixed(0)} ms (runs: ${listed(program)} ms)`);
console.log(`bare WebKitGTK window to page load event: median ${floorMedian.toFixed(0)} ms (runs: ${listed(floor)} ms)`);
console.log(`cold start ratio: ${(programMedian / floorMedian).toFixed(2)}`);
