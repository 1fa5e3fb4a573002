#!/usr/bin/env node
// Cold start of the desktop program against the floor: from the process's
// start (its start time in /proc) to its page's load event (the page's own
// clock), for the editor and for bench/floor's bare WebKitGTK window, both
// started by WebKitWebDriver with a fresh data store each run. The runs
// alternate between the two so that both see the same machine load. Prints
// both medians of five and "cold start ratio: X" (editor over floor), and
// beside them the CPU time the program and its WebKit processes had used by
// then, which the machine's load stretches less than the wall time. The
// editor is installed after the load event (its first module imports it
// then), so the time to that is printed too, for the editor alone. Run
// under a display, e.g. `xvfb-run -a node bench/desktop-cold-start.mjs`.
// With QUILLSPAN_BENCH_SMALL=1 one run of each.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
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

// CPU milliseconds (user and system) used so far by the processes of
// process group `group` other than the driver itself: the program and the
// WebKit processes it started.
function programCpuMs(group, driverPid) {
  let ticks = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === driverPid) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "latin1");
    } catch {
      continue; // ended while we looked
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) === group) ticks += Number(fields[11]) + Number(fields[12]);
  }
  return (ticks * 1000) / ticksPerSecond;
}

// The page's mark of its installed editor (public/js/start-up.js).
const INSTALLED_MARK = "editor installed";

// {ms, cpuMs, installedMs}: milliseconds from the start of `path` to its
// page's load event, the CPU time its processes had used when the load was
// seen, and for the editor the milliseconds to its installed features.
async function once(path, { installed = false } = {}) {
  const driver = await DesktopDriver.start({ binary: path });
  try {
    const session = await driver.newSession();
    const started = processStartEpochMs(path);
    await session.waitFor("return performance.timing.loadEventEnd > 0");
    const cpuMs = programCpuMs(driver.process.pid, driver.process.pid);
    const loaded = await session.execute("return performance.timing.loadEventStart");
    let installedMs;
    if (installed) {
      const mark = `performance.getEntriesByName(${JSON.stringify(INSTALLED_MARK)})[0]`;
      await session.waitFor(`return Boolean(${mark})`);
      installedMs = (await session.execute(`return performance.timeOrigin + ${mark}.startTime`)) - started;
    }
    await session.close();
    return { ms: loaded - started, cpuMs, installedMs };
  } finally {
    await driver.stop();
  }
}

const program = [];
const floor = [];
for (let i = 0; i < RUNS; i++) {
  floor.push(await once(floorBinary));
  program.push(await once(binary, { installed: true }));
}
const listed = (runs, key) => runs.map((run) => run[key].toFixed(0)).join(", ");
const figures = (runs) => ({ ms: median(runs.map((run) => run.ms)), cpuMs: median(runs.map((run) => run.cpuMs)) });
const ours = figures(program);
const bare = figures(floor);
console.log(
  `desktop cold start to page load event: median ${ours.ms.toFixed(0)} ms (runs: ${listed(program, "ms")} ms); ` +
    `CPU by then: median ${ours.cpuMs.toFixed(0)} ms (runs: ${listed(program, "cpuMs")} ms)`,
);
console.log(
  `bare WebKitGTK window to page load event: median ${bare.ms.toFixed(0)} ms (runs: ${listed(floor, "ms")} ms); ` +
    `CPU by then: median ${bare.cpuMs.toFixed(0)} ms (runs: ${listed(floor, "cpuMs")} ms)`,
);
console.log(
  `desktop cold start to the editor installed: median ${median(program.map((run) => run.installedMs)).toFixed(0)} ms ` +
    `(runs: ${listed(program, "installedMs")} ms)`,
);
console.log(
  `cold start ratio: ${(ours.ms / bare.ms).toFixed(2)} (CPU time ratio: ${(ours.cpuMs / bare.cpuMs).toFixed(2)})`,
);
