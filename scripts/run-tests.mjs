// Runs every test suite through one scheduler and ends with one line
// "N passed, N failed". The jobs (scripts/test-jobs.mjs: each static check,
// the C++ tests, every Node test file, the page test shards, every desktop
// suite, every bench on small inputs) start largest first, side by side
// within the machine's processors and memory (scripts/test-scheduler.mjs).
// Each job's output is printed whole when it ends; then one line per suite
// with its counts, the seconds from its first job's start to its last
// job's end and its jobs' summed seconds; then each suite's slowest tests
// and the failed tests.
//
// Usage: node scripts/run-tests.mjs [--suite NAME]...   (every suite by default;
// NAME is Lint, C++, Node, Page, Desktop or Benches)
//
// A job's expected seconds come from the last run on this machine
// (build/test-timings.json), else from tests/support/test-seconds.json
// (measured alone on an idle machine), else from its suite's default.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { SUITES, withEstimates } from "./test-jobs.mjs";
import { machine, runJobs } from "./test-scheduler.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const RESULTS = "build/test-results";
const MEASURED = "build/test-timings.json";
const ESTIMATES = "tests/support/test-seconds.json";

const readJson = (path, fallback) => {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return fallback;
  }
};

function chosenSuites(args) {
  const chosen = [];
  for (let index = 0; index < args.length; index += 1) {
    if (args[index] !== "--suite" || !(args[index + 1] in SUITES)) {
      console.error(`usage: node scripts/run-tests.mjs [--suite ${Object.keys(SUITES).join("|")}]...`);
      process.exit(2);
    }
    chosen.push(args[index + 1]);
    index += 1;
  }
  return chosen.length ? chosen : Object.keys(SUITES);
}

/** One Playwright JSON report from the shards' reports (their suites, errors and counts together). */
export function mergePageReports(reports) {
  const merged = { suites: [], errors: [], stats: { expected: 0, unexpected: 0, flaky: 0, skipped: 0, duration: 0 } };
  for (const report of reports) {
    merged.config ??= report.config;
    merged.suites.push(...(report.suites ?? []));
    merged.errors.push(...(report.errors ?? []));
    for (const key of Object.keys(merged.stats)) merged.stats[key] += report.stats?.[key] ?? 0;
  }
  return merged;
}

// The suites' reports in the form scripts/slowest-tests.mjs and
// scripts/list-failures.mjs read, each in the jobs' named order so that
// runs compare line by line.
function joinReports(jobs, results, byJob) {
  const node = jobs.filter((job) => job.suite === "Node");
  if (node.length) {
    const reports = node.map((job) =>
      existsSync(job.report) ? readFileSync(job.report, "utf8") : `not ok 1 - ${job.name}\n# pass 0\n# fail 1\n`,
    );
    writeFileSync(join(results, "node.tap"), reports.join("\n"));
  }
  const desktop = jobs.filter((job) => job.suite === "Desktop");
  if (desktop.length) {
    const reports = desktop.map(
      (job) => byJob.get(job.name)?.result?.report || `not ok 1 - ${job.name}\n# pass 0\n# fail 1\n`,
    );
    writeFileSync(join(results, "desktop.tap"), reports.join("\n"));
  }
  const page = jobs.filter((job) => job.suite === "Page");
  if (page.length) {
    const reports = page.map((job) => readJson(job.report, null)).filter(Boolean);
    writeFileSync(join(results, "page.json"), JSON.stringify(mergePageReports(reports)));
  }
}

async function main() {
  process.chdir(root);
  const suites = chosenSuites(process.argv.slice(2));
  const results = join(root, RESULTS);
  rmSync(results, { recursive: true, force: true });
  mkdirSync(results, { recursive: true });
  process.env.QUILLSPAN_BINARY ??= join(root, "build/cmake/bin/quillspan");
  const wantsProgram = suites.some((suite) => suite === "Desktop" || suite === "Benches");
  if (wantsProgram && !existsSync(process.env.QUILLSPAN_BINARY)) {
    console.error(`run-tests: ${process.env.QUILLSPAN_BINARY} is missing; run make build first`);
    process.exit(1);
  }
  if (suites.includes("Page")) {
    // The page's staged files are brought up to date once, before the shards start.
    const { default: globalSetup } = await import("../tests/page/support/global-setup.mjs");
    globalSetup();
  }

  const declared = suites.flatMap((suite) => SUITES[suite](root, results));
  const jobs = withEstimates(declared, readJson(MEASURED, {}), readJson(ESTIMATES, {}));
  const shared = machine();
  console.log(`${jobs.length} jobs on ${shared.cores} processors and ${shared.memoryMb} MB`);

  const started = Date.now();
  const ended = await runJobs(jobs, {
    ...shared,
    onEnd: ({ job, result, started: at, ended: end }) => {
      const seconds = ((end - at) / 1000).toFixed(1);
      const outcome = result.error
        ? `FAILED (${result.error.message})`
        : result.failed
          ? `FAILED (${result.failed} failed)`
          : "ok";
      process.stdout.write(`== ${job.suite}: ${job.name}\n${result.output ?? ""}`);
      console.log(`-- ${job.suite}: ${job.name}: ${outcome}, ${seconds} s (at ${(at / 1000).toFixed(0)} s)`);
    },
  });
  const byJob = new Map(ended.map((entry) => [entry.job.name, entry]));
  joinReports(jobs, results, byJob);

  let passed = 0;
  let failed = 0;
  for (const suite of suites) {
    const entries = ended.filter((entry) => entry.job.suite === suite);
    if (!entries.length) continue;
    const p = entries.reduce((sum, entry) => sum + (entry.result.passed ?? 0), 0);
    const f = entries.reduce((sum, entry) => sum + (entry.result.error ? 1 : (entry.result.failed ?? 0)), 0);
    const span = (Math.max(...entries.map((e) => e.ended)) - Math.min(...entries.map((e) => e.started))) / 1000;
    const work = entries.reduce((sum, entry) => sum + (entry.ended - entry.started), 0) / 1000;
    console.log(
      `== ${suite}: ${p} passed, ${f} failed (${span.toFixed(0)} s, ${entries.length} jobs, ${work.toFixed(0)} s of jobs)`,
    );
    passed += p;
    failed += f;
  }
  const measured = readJson(MEASURED, {});
  for (const { job, started: at, ended: end } of ended) measured[job.name] = Math.round((end - at) / 100) / 10;
  writeFileSync(MEASURED, `${JSON.stringify(measured, null, 1)}\n`);

  console.log(`== All suites: ${((Date.now() - started) / 1000).toFixed(0)} s`);
  spawnSync(process.execPath, ["scripts/slowest-tests.mjs", results, "20"], { stdio: "inherit" });
  // The failed tests' names, last, where a shortened log still shows them.
  const failures = spawnSync(process.execPath, ["scripts/list-failures.mjs", results], { encoding: "utf8" });
  const failureLines = failures.stdout.split("\n").filter(Boolean).slice(0, 40);
  if (failureLines.length) console.log(failureLines.join("\n"));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
