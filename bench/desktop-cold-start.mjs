#!/usr/bin/env node
// Cold start of the desktop program: from the process's start (its start
// time in /proc) to the editor page's load event (the page's own clock),
// median of five runs, each with a fresh data store. Run under a display,
// e.g. `xvfb-run -a node bench/desktop-cold-start.mjs`. With
// QUILLSPAN_BENCH_SMALL=1 one run.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { DesktopDriver } from "../tests/desktop/support/webdriver.mjs";

const RUNS = process.env.QUILLSPAN_BENCH_SMALL === "1" ? 1 : 5;
const binary = process.env.QUILLSPAN_BINARY ?? new URL("../build/cmake/bin/quillspan", import.meta.url).pathname;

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

async function once() {
  const driver = await DesktopDriver.start({ binary });
  try {
    const session = await driver.newSession();
    const started = processStartEpochMs(binary);
    await session.waitFor("return performance.timing.loadEventEnd > 0");
    const loaded = await session.execute("return performance.timing.loadEventStart");
    await session.close();
    return loaded - started;
  } finally {
    await driver.stop();
  }
}

const times = [];
for (let i = 0; i < RUNS; i++) times.push(await once());
times.sort((a, b) => a - b);
console.log(`desktop cold start to page load event: median ${times[RUNS >> 1].toFixed(0)} ms ` +
  `(runs: ${times.map((t) => t.toFixed(0)).join(", ")} ms)`);
