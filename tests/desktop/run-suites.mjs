// Runs the desktop suites side by side: each test file in its own node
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

function runOnce(file, scratch) {
  const tap = join(scratch, `${basename(file)}.tap`);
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
        file,
      ],
      // Tesseract (the suites read some windows' text with it) spins one
      // OpenMP thread per processor; several at once on shared processors
      // starve each other for minutes, so each takes one thread.
      { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, OMP_THREAD_LIMIT: "1" } },
    );
    const output = [];
    child.stdout.on("data", (chunk) => output.push(chunk));
    child.stderr.on("data", (chunk) => output.push(chunk));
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

async function runSuite(file, scratch) {
  const started = Date.now();
  let result;
  for (let attempt = 1; attempt <= START_ATTEMPTS; attempt += 1) {
    result = await runOnce(file, scratch);
    const neverStarted = result.code !== 0 && result.report === "" && XVFB_START_FAILED.test(result.output);
    if (!neverStarted) break;
    await new Promise((resolve) => setTimeout(resolve, 200 + Math.random() * 800));
  }
  return { file, ...result, seconds: (Date.now() - started) / 1000 };
}

async function main() {
  const [tapFile, ...files] = process.argv.slice(2);
  if (!tapFile || files.length === 0) {
    console.error("usage: node tests/desktop/run-suites.mjs TAP-FILE SUITE...");
    process.exit(2);
  }
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-desktop-suites-"));
  const queue = [...files];
  const results = [];
  const width = Math.min(suiteConcurrency(), files.length);
  console.log(`${files.length} desktop suites, ${width} at a time`);
  const lane = async () => {
    while (queue.length) {
      const result = await runSuite(queue.shift(), scratch);
      process.stdout.write(result.output);
      console.log(
        `-- ${result.file}: ${result.code === 0 ? "ok" : `FAILED (exit ${result.code})`}, ${result.seconds} s`,
      );
      results.push(result);
    }
  };
  await Promise.all(Array.from({ length: width }, lane));
  // The report in the order the suites were named, so runs compare line by line.
  const reports = files.map((file) => {
    const result = results.find((entry) => entry.file === file);
    // A suite that ended without its report (killed, or never started)
    // still counts as one failure.
    return result.report || `not ok 1 - ${file}\n# pass 0\n# fail 1\n`;
  });
  writeFileSync(tapFile, reports.join("\n"));
  rmSync(scratch, { recursive: true, force: true });
  process.exit(results.some((result) => result.code !== 0) ? 1 : 0);
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
