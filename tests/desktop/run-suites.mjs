// Runs desktop suites by hand, side by side (`make test` runs each suite as
// a job of its scheduler instead, through runSuite): each test file in its own node
// process under its own `xvfb-run -a` (its own X display), and each program
// it starts with its own home folder and driver port (support/webdriver.mjs),
// so suites share no display, folder or port. How many run at once follows
// the processors.
// Usage: node tests/desktop/run-suites.mjs TAP-FILE SUITE...
// Each suite's spec output is printed whole when it ends (suites do not
// interleave); TAP-FILE gets every suite's TAP report one after another.
// Exits non-zero when any suite failed.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { basename, join } from "node:path";

const SCREEN = "-screen 0 1600x1200x24";
// xvfb-run -a picks the first free display number, then starts Xvfb on it;
// two runs starting together can pick the same one, and the later one's Xvfb
// then fails before any test ran. Such a start is tried again.
const XVFB_START_FAILED = /Xvfb failed to start/;
const START_ATTEMPTS = 4;

/**
 * Suites run at once: one for every three processors, one at least (one at
 * a time on two). With one for every two, a busy machine left a save
 * panel too little time to take its keys before they were typed.
 */
export function suiteConcurrency(processors = availableParallelism()) {
  const fromEnv = Number(process.env.QUILLSPAN_DESKTOP_SUITES);
  if (Number.isInteger(fromEnv) && fromEnv > 0) return fromEnv;
  return Math.max(1, Math.floor(processors / 3));
}

// `stream`: the output is printed as it comes (one suite at a time) rather than kept.
function runOnce(files, scratch, stream) {
  const tap = join(scratch, `${basename(files[0])}.tap`);
  return new Promise((resolve) => {
    const child = spawn(
      "xvfb-run",
      [
        "-a",
        "-s",
        SCREEN,
        "node",
        "--test",
        "--test-concurrency=1",
        "--test-reporter=spec",
        "--test-reporter-destination=stdout",
        "--test-reporter=tap",
        `--test-reporter-destination=${tap}`,
        ...files,
      ],
      // Tesseract (the suites read some windows' text with it) spins one
      // OpenMP thread per processor; several at once on shared processors
      // starve each other for minutes, so each takes one thread.
      { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, OMP_THREAD_LIMIT: "1" } },
    );
    const output = [];
    const take = (chunk) => {
      output.push(chunk);
      if (stream) process.stdout.write(chunk);
    };
    child.stdout.on("data", take);
    child.stderr.on("data", take);
    child.on("close", (code, signal) => {
      let report = "";
      try {
        report = readFileSync(tap, "utf8");
      } catch {
        // No report: the suite did not start.
      }
      resolve({ code: code ?? (signal ? 1 : 0), output: Buffer.concat(output).toString(), report });
    });
  });
}

/**
 * Runs `files` (one suite, or several one after another) under one Xvfb;
 * resolves with {file, code, output, report (TAP), seconds}. `stream`
 * prints the output as it comes. The test scheduler (scripts/test-jobs.mjs)
 * runs each suite through this.
 */
export async function runSuite(files, scratch, stream) {
  const started = Date.now();
  let result;
  for (let attempt = 1; attempt <= START_ATTEMPTS; attempt += 1) {
    result = await runOnce(files, scratch, stream);
    const neverStarted = result.code !== 0 && result.report === "" && XVFB_START_FAILED.test(result.output);
    if (!neverStarted) break;
    await new Promise((resolve) => setTimeout(resolve, 200 + Math.random() * 800));
  }
  return { file: files.join(" "), ...result, seconds: (Date.now() - started) / 1000 };
}

async function main() {
  const [tapFile, ...files] = process.argv.slice(2);
  if (!tapFile || files.length === 0) {
    console.error("usage: node tests/desktop/run-suites.mjs TAP-FILE SUITE...");
    process.exit(2);
  }
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-desktop-suites-"));
  const width = Math.min(suiteConcurrency(), files.length);
  // One at a time, the suites share one Xvfb and one node process, as
  // starting one of each per suite would only add to the run.
  const queue = width > 1 ? files.map((file) => [file]) : [files];
  const results = [];
  console.log(`${files.length} desktop suites, ${width} at a time`);
  const lane = async () => {
    while (queue.length) {
      const result = await runSuite(queue.shift(), scratch, width === 1);
      if (width > 1) process.stdout.write(result.output);
      console.log(
        `-- ${result.file}: ${result.code === 0 ? "ok" : `FAILED (exit ${result.code})`}, ${result.seconds} s`,
      );
      results.push(result);
    }
  };
  await Promise.all(Array.from({ length: width }, lane));
  // The reports in the order the suites were named, so runs compare line by line.
  const ordered = width > 1 ? files.map((file) => results.find((entry) => entry.file === file)) : results;
  // A suite that ended without its report (killed, or never started) still counts as one failure.
  const reports = ordered.map((result) => result.report || `not ok 1 - ${result.file}\n# pass 0\n# fail 1\n`);
  writeFileSync(tapFile, reports.join("\n"));
  rmSync(scratch, { recursive: true, force: true });
  process.exit(results.some((result) => result.code !== 0) ? 1 : 0);
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
