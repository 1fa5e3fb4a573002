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
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = SMALL ? 5 : 20;
const ROUNDS = SMALL ? 1 : 5;
const SAMPLE_MS = 3000;
const SHOWN_MS = 800;
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const TICKS_PER_SECOND = 100;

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

/** Fields of /proc/<path>/stat after the command name; null when gone. */
function statFields(path) {
  try {
    const text = readFileSync(`/proc/${path}/stat`, "utf8");
    return { name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")), fields: text.slice(text.lastIndexOf(")") + 2).split(" ") };
  } catch {
    return null;
  }
}

/** The web processes started under this one (the driver starts the program, which starts them). */
function webProcesses() {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    const stat = /^\d+$/.test(entry) && statFields(entry);
    if (!stat) continue;
    const parent = Number(stat.fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const found = [];
  const stack = [process.pid];
  while (stack.length) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) ?? []));
    if (statFields(pid)?.name.startsWith("WebKitWebProces")) found.push(pid);
  }
  return found;
}

/** User and system clock ticks by thread name, summed over `pids`. */
function threadTicks(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    let threads = [];
    try { threads = readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const thread of threads) {
      const stat = statFields(`${pid}/task/${thread}`);
      if (stat) ticks.set(stat.name, (ticks.get(stat.name) ?? 0) + Number(stat.fields[11]) + Number(stat.fields[12]));
    }
  }
  return ticks;
}

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-overlay-cpu-"));
  const { driver, session } = await startProgram({ ready: "typeof window.showLoadingOverlay === 'function'" });
  try {
    const input = join(scratch, "long.pdf");
    writeFileSync(input, await longDocument(PAGES));
    await session.execute('document.getElementById("new-file-btn").click()');
    const found = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
    await session.command("POST", `/element/${found[ELEMENT_KEY]}/value`, { text: input });
    await session.waitFor(`return document.querySelectorAll("#pdf-container .page").length === ${PAGES} &&
      window.__marramPagesLoading === false && getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
    { timeoutMs: 60000 });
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
        const before = threadTicks(pids);
        const start = process.hrtime.bigint();
        await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
        const after = threadTicks(pids);
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        let total = 0;
        for (const [name, value] of after) {
          const used = value - (before.get(name) ?? 0);
          total += used;
          threads.get(item.name).set(name, (threads.get(item.name).get(name) ?? 0) + used);
        }
        shares.get(item.name).push((100 * total) / TICKS_PER_SECOND / seconds);
      }
    }
    await session.execute(SET_CASE, [false, true]);
    const loadAfter = loadavg()[0];
    console.log(`Loading overlay in the desktop program, ${PAGES}-page PDF open, web process CPU over ${SAMPLE_MS / 1000} s, median of ${ROUNDS}`);
    for (const item of CASES) {
      const top = [...threads.get(item.name)].filter(([, used]) => used > 0).sort((a, b) => b[1] - a[1]).slice(0, 4);
      console.log(`  ${item.name.padEnd(26)} ${median(shares.get(item.name)).toFixed(0).padStart(4)} % of one processor` +
        (top.length ? `  (most: ${top.map(([name, used]) => `${name} ${used}`).join(", ")} ticks)` : ""));
    }
    console.log(`  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`);
  } finally {
    await driver.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
